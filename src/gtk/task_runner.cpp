/*
 * Hands tasks to a GLib thread pool, at once or when a timer on the default main context fires.
 * GLib carries just a pointer, so each task is moved to the heap, and run_task takes it back on a
 * worker thread, runs it and frees it.
 */
#include "gtk/task_runner.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace velmo::gtk {

using Task = std::function<void()>;

// -1 sets no limit on threads; FALSE lets the pool share idle threads with other GLib pools.
TaskRunner::TaskRunner() : pool_(g_thread_pool_new(run_task, nullptr, -1, FALSE, nullptr)) {}

TaskRunner::~TaskRunner() {
    // Tasks still running keep their threads; queued ones are dropped.
    g_thread_pool_free(pool_, TRUE, FALSE);
}

void TaskRunner::spawn(Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    if (g_thread_pool_push(pool_, owned.get(), nullptr)) owned.release();
}

namespace {

struct Delayed {
    TaskRunner* runner;
    Task task;
};

gboolean start_delayed(gpointer data) {
    auto* delayed = static_cast<Delayed*>(data);
    delayed->runner->spawn(std::move(delayed->task));
    return G_SOURCE_REMOVE;
}

void free_delayed(gpointer data) { std::unique_ptr<Delayed> owned(static_cast<Delayed*>(data)); }

}  // namespace

// A timer of the event loop, so that no thread sleeps while the task waits.
void TaskRunner::spawn_after(std::chrono::milliseconds delay, Task task) {
    auto milliseconds = static_cast<guint>(std::min<std::chrono::milliseconds::rep>(delay.count(), G_MAXUINT));
    // Whole seconds use the coarser timer, which GLib can group with others to save wake-ups: 3000
    // becomes 3 seconds, 1500 stays in milliseconds.
    GSource* source = milliseconds % 1000 == 0 ? g_timeout_source_new_seconds(milliseconds / 1000)
                                              : g_timeout_source_new(milliseconds);
    // free_delayed runs when the source is destroyed, whether or not it fired.
    g_source_set_callback(source, start_delayed, std::make_unique<Delayed>(Delayed{this, std::move(task)}).release(),
                          free_delayed);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void TaskRunner::run_task(gpointer data, gpointer) {
    const std::unique_ptr<Task> task(static_cast<Task*>(data));
    // An exception that left this callback would pass into GLib's C code and end the program.
    try {
        (*task)();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "background task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "background task failed\n");
    }
}

}  // namespace velmo::gtk
