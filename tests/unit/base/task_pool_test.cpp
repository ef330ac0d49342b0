#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/task_pool.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// A task that waits for another never holds it up: the pool grows instead.
TEST(TaskPoolTest, ALongTaskDoesNotHoldUpTheNextOne) {
    TaskPool pool;
    std::promise<void> second_ran;
    std::promise<void> release_first;
    auto first_may_end = release_first.get_future().share();
    std::promise<void> first_ended;
    pool.spawn([first_may_end, &first_ended] {
        first_may_end.wait();
        first_ended.set_value();
    });
    pool.spawn([&second_ran] { second_ran.set_value(); });
    second_ran.get_future().wait();
    release_first.set_value();
    first_ended.get_future().wait();
}

// Delayed tasks run in the order of their deadlines, whatever the order they came in.
TEST(TaskPoolTest, DelayedTasksRunByTheirDeadlines) {
    TaskPool pool;
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> all_ran;
    auto record = [&](int which) {
        std::lock_guard lock(mutex);
        order.push_back(which);
        if (order.size() == 3) all_ran.set_value();
    };
    pool.spawn_after(300ms, [&] { record(3); });
    pool.spawn_after(0ms, [&] { record(1); });
    pool.spawn_after(150ms, [&] { record(2); });
    all_ran.get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Ending the pool drops what has not started, waits for what runs, and survives a task
// that throws.
TEST(TaskPoolTest, EndingDropsWaitingTasksAndWaitsForRunningOnes) {
    bool delayed_ran = false;
    bool running_finished = false;
    {
        TaskPool pool;
        std::promise<void> started;
        pool.spawn([] { throw std::runtime_error("a failing task"); });
        pool.spawn([&] {
            started.set_value();
            std::this_thread::sleep_for(50ms);
            running_finished = true;
        });
        pool.spawn_after(1h, [&] { delayed_ran = true; });
        started.get_future().wait();
    }
    EXPECT_TRUE(running_finished);
    EXPECT_FALSE(delayed_ran);
}

}  // namespace
}  // namespace velmo
