#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmo {

// A flag that is raised once and stays raised. A thread can wait for it with a time
// bound and is woken the moment it is raised, rather than noticing it on a later look.
class WakeFlag {
public:
    void raise() {
        {
            std::lock_guard lock(mutex_);
            raised_.store(true);
        }
        woken_.notify_all();
    }

    bool is_raised() const { return raised_.load(); }

    // True once the flag is raised; false when the bound passed first. A raised flag
    // returns at once, without waiting.
    bool wait_for(std::chrono::steady_clock::duration bound) const {
        if (is_raised()) return true;
        std::unique_lock lock(mutex_);
        return woken_.wait_until(lock, std::chrono::steady_clock::now() + bound, [&] { return raised_.load(); });
    }

private:
    std::atomic<bool> raised_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;
};

}  // namespace velmo
