#pragma once

// Where work that must not hold up the event loop runs, and how its result comes back.

#include <chrono>
#include <functional>

namespace velmo {

// Carries work over to the event-loop thread; callable from any thread.
class LoopPoster {
public:
    virtual ~LoopPoster() = default;
    // Runs the work on the event-loop thread, after what was posted before it.
    virtual void post(std::function<void()> work) = 0;
    // Runs the work on the event-loop thread once the delay has passed; no thread waits.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

// Workers only work: what they find goes back to the loop with post, and only the loop
// touches the client's state and the shell.
class Tasks : public LoopPoster {
public:
    // Runs the task on a worker thread.
    virtual void spawn(std::function<void()> task) = 0;
};

}  // namespace velmo
