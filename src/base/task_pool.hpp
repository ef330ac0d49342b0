#pragma once

// The task runner of the client: up to MAX_WORKERS worker threads, started as the work
// comes and reused once idle (further tasks wait their turn), and the event loop's poster
// for the results.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/tasks.hpp"

namespace velmo {

class TaskPool final : public Tasks {
public:
    static constexpr std::size_t MAX_WORKERS = 4;

    // The loop must outlive the pool.
    explicit TaskPool(LoopPoster& loop);
    // Queued tasks are dropped; running ones are waited for.
    ~TaskPool() override;
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void spawn(std::function<void()> task) override;
    void post(std::function<void()> work) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override;

private:
    void work();

    LoopPoster& loop_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace velmo
