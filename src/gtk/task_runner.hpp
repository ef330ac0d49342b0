#pragma once

// The asynchronous task runner: a pool of worker threads that grows with the tasks, so
// that long-running tasks never hold up later ones.

#include <chrono>
#include <functional>

#include <glib.h>

namespace velmo::gtk {

class TaskRunner {
public:
    TaskRunner();
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    void spawn(std::function<void()> task);
    // Starts the task once the delay has passed; the runner outlives the event loop.
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task);

private:
    static void run_task(gpointer task, gpointer);
    GThreadPool* pool_;
};

}  // namespace velmo::gtk
