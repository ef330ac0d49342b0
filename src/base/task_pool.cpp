/*
 * Runs tasks on threads that share one queue, one mutex and one condition variable, and hands
 * posts straight to the event loop. A spawned task is queued and a worker woken or started for it;
 * each worker takes the oldest task and runs it unlocked, until the destructor sets the stop flag.
 */
#include "base/task_pool.hpp"

#include <exception>
#include <string>

#include "base/log.hpp"

namespace velmo {

namespace {

// An exception that left a worker's thread function would end the whole process, so it becomes a
// log line here.
void run_reporting_failure(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& error) {
        log_line(std::string("background task failed: ") + error.what());
    } catch (...) {
        log_line("background task failed");
    }
}

}  // namespace

TaskPool::TaskPool(LoopPoster& loop) : loop_(loop) {}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // Queued first so that the count below includes it: with one idle worker and two queued tasks,
    // 1 < 2 starts another thread, even if the idle one was notified but has not woken yet.
    queue_.push_back(std::move(task));
    // A new thread only when every existing one is busy, and never past the bound.
    if (idle_ >= queue_.size() || workers_.size() >= MAX_WORKERS) {
        work_ready_.notify_one();
    } else {
        workers_.emplace_back([this] { work(); });
    }
}

void TaskPool::post(std::function<void()> work) { loop_.post(std::move(work)); }

void TaskPool::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    loop_.post_after(delay, std::move(work));
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        run_reporting_failure(task);
        task = nullptr;  // what the task held is released outside the lock
        lock.lock();
    }
}

}  // namespace velmo
