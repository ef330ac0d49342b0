#include "desktop/loop_thread.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>

#include <glib.h>

#include "base/log.hpp"

namespace velmo::desktop {
namespace {

constexpr const char* LOOP_GONE = "the application is closing";
constexpr const char* OFF_LOOP_CALL = "a call to the desktop came from outside the event loop";
constexpr auto CLOSE_POLL = std::chrono::milliseconds(100);

struct Job {
    std::function<Result<void>()> work;
    std::promise<Result<void>> done;
};

gboolean run_job(gpointer data) {
    auto* job = static_cast<Job*>(data);
    try {
        job->done.set_value(job->work());
    } catch (const std::exception& error) {
        job->done.set_value(fail(error.what()));
    } catch (...) {
        job->done.set_value(fail("unexpected failure"));
    }
    return G_SOURCE_REMOVE;
}

using JobHandle = std::shared_ptr<Job>;

void release_job(gpointer data) {
    // The waiting thread holds the job as well; the last owner frees it.
    std::unique_ptr<JobHandle> handle(static_cast<JobHandle*>(data));
}

gboolean run_shared_job(gpointer data) { return run_job(static_cast<JobHandle*>(data)->get()); }

// Always queued, never run on the calling thread, even when the loop is not running.
void queue_job(JobHandle job, GSource* source = g_idle_source_new()) {
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_shared_job, std::make_unique<JobHandle>(std::move(job)).release(), release_job);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace

void LoopThread::bind() { loop_id_ = std::this_thread::get_id(); }

void LoopThread::close() { closed_ = true; }

bool LoopThread::on_loop() const { return loop_id_.load() == std::this_thread::get_id(); }

Result<void> LoopThread::run(std::function<Result<void>()> work) {
    if (on_loop()) return work();
    log_line(OFF_LOOP_CALL);
    if (closed_) return fail(LOOP_GONE);
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    auto done = job->done.get_future();
    queue_job(job);
    while (done.wait_for(CLOSE_POLL) != std::future_status::ready) {
        if (closed_) return fail(LOOP_GONE);
    }
    return done.get();
}

namespace {

JobHandle job_of(std::function<void()> work) {
    auto job = std::make_shared<Job>();
    job->work = [work = std::move(work)]() -> Result<void> {
        work();
        return {};
    };
    return job;
}

}  // namespace

void LoopThread::post(std::function<void()> work) {
    if (closed_) return;
    queue_job(job_of(std::move(work)));
}

void LoopThread::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    if (closed_) return;
    queue_job(job_of(std::move(work)), g_timeout_source_new(static_cast<guint>(delay.count())));
}

}  // namespace velmo::desktop
