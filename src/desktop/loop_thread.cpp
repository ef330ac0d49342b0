/*
 * Keeps desktop work on one thread by comparing the caller's thread id with the one stored by
 * bind, and by queueing closures as GLib sources on the default main context. Until bind has run
 * no thread matches, so direct calls are refused; posted work needs no match, only that close has
 * not been called.
 */
#include "desktop/loop_thread.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include <glib.h>

#include "base/log.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* OFF_LOOP_CALL = "a call to the desktop came from outside the event loop";
constexpr const char* OFF_LOOP_REFUSED = "refused outside the event loop";

using Job = std::function<void()>;

gboolean run_job(gpointer data) {
    // An exception must not unwind through GLib's C frames, so it ends here as a log line.
    try {
        (*static_cast<Job*>(data))();
    } catch (const std::exception& error) {
        log_line(std::string("unexpected failure in work for the event loop: ") + error.what());
    } catch (...) {
        log_line("unexpected failure in work for the event loop");
    }
    return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, whether or not the job ran, so the closure is
// freed once either way.
void release_job(gpointer data) { std::unique_ptr<Job> job(static_cast<Job*>(data)); }

// Always queued, never run on the calling thread, even when the loop is not running.
void queue_job(Job job, GSource* source = g_idle_source_new()) {
    // Idle sources start at a lower priority, where busy event traffic could hold posted work
    // back.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_job, std::make_unique<Job>(std::move(job)).release(), release_job);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace

void LoopThread::bind() { loop_id_ = std::this_thread::get_id(); }

void LoopThread::close() { closed_ = true; }

bool LoopThread::on_loop() const { return loop_id_.load() == std::this_thread::get_id(); }

Result<void> LoopThread::run(std::function<Result<void>()> work) {
    if (on_loop()) return work();
    refuse_off_loop();
    return fail(OFF_LOOP_REFUSED);
}

void LoopThread::refuse_off_loop() { log_line(OFF_LOOP_CALL); }

void LoopThread::post(std::function<void()> work) {
    if (closed_) return;
    queue_job(std::move(work));
}

void LoopThread::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    if (closed_) return;
    queue_job(std::move(work), g_timeout_source_new(static_cast<guint>(delay.count())));
}

}  // namespace velmo::desktop
