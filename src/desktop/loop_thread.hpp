#pragma once

// Carrying work over to the event-loop thread.

#include <atomic>
#include <chrono>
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

    // Runs work on the event-loop thread: directly, as the core calls only from there. A
    // caller on another thread is logged and waits for the loop to run it.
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
    // Queues work for the event-loop thread once the delay has passed.
    void post_after(std::chrono::milliseconds delay, std::function<void()> work);

private:
    std::atomic<std::thread::id> loop_id_{};
    std::atomic<bool> closed_{false};
};

}  // namespace velmo::desktop
