#pragma once

// Carrying work over to the event-loop thread.

#include <atomic>
#include <functional>
#include <thread>

#include "base/result.hpp"

namespace velmo::desktop {

class LoopThread {
public:
    // Marks the calling thread as the event-loop thread.
    void bind();
    // After this, work for the loop is refused instead of waiting for a loop that is gone.
    void close();
    bool on_loop() const;

    // Runs work on the event-loop thread and waits for it; runs it directly when called there.
    Result<void> run(std::function<Result<void>()> work);
    // As run, for a query answered with a value.
    template <class T>
    T ask(std::function<T()> query, T if_closed) {
        T answer = if_closed;
        const auto result = run([&]() -> Result<void> {
            answer = query();
            return {};
        });
        return result.ok() ? answer : if_closed;
    }
    // Queues work for the event-loop thread without waiting.
    void post(std::function<void()> work);

private:
    std::atomic<std::thread::id> loop_id_{};
    std::atomic<bool> closed_{false};
};

}  // namespace velmo::desktop
