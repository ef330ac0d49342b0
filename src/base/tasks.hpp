#pragma once

// Where work that must not hold up the event loop runs.

#include <chrono>
#include <functional>

namespace velmo {

class Tasks {
public:
    virtual ~Tasks() = default;
    // Runs the task on a worker thread; long tasks never hold up later ones.
    virtual void spawn(std::function<void()> task) = 0;
    // Runs the task on a worker thread once the delay has passed; no thread is taken meanwhile.
    virtual void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace velmo
