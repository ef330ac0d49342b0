#pragma once

#include <mutex>
#include <utility>

namespace velmo {

// A value shared between threads; the lock is held only to copy the value in or out.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Takes the value out, leaving a default-constructed one behind.
    T take() {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, T{});
    }
    // Runs a short update under the lock; f must not wait or call into other objects.
    template <class F>
    void update(F&& f) {
        std::lock_guard lock(mutex_);
        f(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace velmo
