#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/task_pool.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Long enough for any task that can start to have started.
constexpr auto BOUND = 10s;

// Stands in for the event loop: what is posted is kept, in order, for the test to look at.
class KeptLoop final : public LoopPoster {
public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(work));
    }
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override {
        std::lock_guard lock(mutex);
        delays.push_back(delay);
        posted.push_back(std::move(work));
    }
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::chrono::milliseconds> delays;
};

// A task that waits for another never holds it up while workers are to be had.
TEST(TaskPoolTest, ALongTaskDoesNotHoldUpTheNextOne) {
    KeptLoop loop;
    TaskPool pool(loop);
    std::promise<void> second_ran;
    std::promise<void> release_first;
    auto first_may_end = release_first.get_future().share();
    std::promise<void> first_ended;
    pool.spawn([first_may_end, &first_ended] {
        first_may_end.wait();
        first_ended.set_value();
    });
    pool.spawn([&second_ran] { second_ran.set_value(); });
    const bool second_started = second_ran.get_future().wait_for(BOUND) == std::future_status::ready;
    release_first.set_value();
    ASSERT_EQ(first_ended.get_future().wait_for(BOUND), std::future_status::ready);
    EXPECT_TRUE(second_started) << "the second task waited for the first";
}

// At most MAX_WORKERS tasks run at once; one more waits for a worker to be free, then runs.
TEST(TaskPoolTest, TasksPastTheBoundWaitForAFreeWorker) {
    KeptLoop loop;
    TaskPool pool(loop);
    std::promise<void> release;
    auto may_end = release.get_future().share();
    std::atomic<int> running = 0;
    std::vector<std::promise<void>> started(TaskPool::MAX_WORKERS);
    for (auto& one : started) {
        pool.spawn([&running, &one, may_end] {
            ++running;
            one.set_value();
            may_end.wait();
        });
    }
    for (auto& one : started) ASSERT_EQ(one.get_future().wait_for(BOUND), std::future_status::ready);
    std::promise<void> last_ran;
    auto last = last_ran.get_future();
    pool.spawn([&] { last_ran.set_value(); });
    const bool ran_past_bound = last.wait_for(200ms) == std::future_status::ready;
    EXPECT_EQ(running.load(), static_cast<int>(TaskPool::MAX_WORKERS));
    release.set_value();
    ASSERT_EQ(last.wait_for(BOUND), std::future_status::ready) << "a queued task never ran";
    EXPECT_FALSE(ran_past_bound) << "more tasks ran at once than the bound";
}

// What a worker posts goes to the loop, not run on the worker.
TEST(TaskPoolTest, PostedWorkGoesToTheLoop) {
    KeptLoop loop;
    TaskPool pool(loop);
    std::promise<void> posted;
    bool ran = false;
    pool.spawn([&] {
        pool.post([&ran] { ran = true; });
        pool.post_after(300ms, [] {});
        posted.set_value();
    });
    ASSERT_EQ(posted.get_future().wait_for(BOUND), std::future_status::ready);
    std::lock_guard lock(loop.mutex);
    ASSERT_EQ(loop.posted.size(), 2u);
    EXPECT_EQ(loop.delays, (std::vector<std::chrono::milliseconds>{300ms}));
    EXPECT_FALSE(ran);
    loop.posted.front()();
    EXPECT_TRUE(ran);
}

// Ending the pool waits for what runs, and survives a task that throws.
TEST(TaskPoolTest, EndingWaitsForRunningTasks) {
    bool running_finished = false;
    {
        KeptLoop loop;
        TaskPool pool(loop);
        std::promise<void> started;
        pool.spawn([] { throw std::runtime_error("a failing task"); });
        pool.spawn([&] {
            started.set_value();
            std::this_thread::sleep_for(50ms);
            running_finished = true;
        });
        ASSERT_EQ(started.get_future().wait_for(BOUND), std::future_status::ready);
    }
    EXPECT_TRUE(running_finished);
}

}  // namespace
}  // namespace velmo
