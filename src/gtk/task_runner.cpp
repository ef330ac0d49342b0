#include "gtk/task_runner.hpp"

#include <cstdio>
#include <exception>
#include <memory>

namespace velmo::gtk {

using Task = std::function<void()>;

TaskRunner::TaskRunner() : pool_(g_thread_pool_new(run_task, nullptr, -1, FALSE, nullptr)) {}

TaskRunner::~TaskRunner() {
    // Tasks still running keep their threads; queued ones are dropped.
    g_thread_pool_free(pool_, TRUE, FALSE);
}

void TaskRunner::spawn(Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    if (g_thread_pool_push(pool_, owned.get(), nullptr)) owned.release();
}

void TaskRunner::run_task(gpointer data, gpointer) {
    const std::unique_ptr<Task> task(static_cast<Task*>(data));
    try {
        (*task)();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "background task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "background task failed\n");
    }
}

}  // namespace velmo::gtk
