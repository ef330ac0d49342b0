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

    // Runs work on the event-loop thread, where every call to the desktop comes from. A call
    // from another thread is refused and logged: touching the toolkit there would be a fault.
    Result<void> run(std::function<Result<void>()> work);
    // As run, for a query answered with a value; if_refused off the loop.
    template <class T>
    T ask(std::function<T()> query, T if_refused) {
        if (on_loop()) return query();
        refuse_off_loop();
        return if_refused;
    }
    // Queues work for the event-loop thread without waiting.
    void post(std::function<void()> work);
    // Queues work for the event-loop thread once the delay has passed.
    void post_after(std::chrono::milliseconds delay, std::function<void()> work);

private:
    static void refuse_off_loop();

    std::atomic<std::thread::id> loop_id_{};
    std::atomic<bool> closed_{false};
};

}  // namespace velmo::desktop
