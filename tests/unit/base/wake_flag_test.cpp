/*
 * Checks that wait_for returns true once the flag is raised and false when its bound runs out
 * first. Waits that should end early run on another thread with an hour's bound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/wake_flag.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;

TEST(WakeFlag, ARaisedFlagNeverWaits) {
    WakeFlag flag;
    flag.raise();
    // An hour-long bound would hang the test if the flag were not checked first.
    auto waited = std::async(std::launch::async, [&] { return flag.wait_for(1h); });
    // Half a minute leaves room for a slow machine yet is far below the hour, so a result by then
    // comes from the flag.
    ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(flag.is_raised());
}

TEST(WakeFlag, TheBoundEndsAWaitForAFlagThatIsNeverRaised) {
    WakeFlag flag;
    EXPECT_FALSE(flag.wait_for(20ms));
    // A bound of zero asks for the state without waiting.
    EXPECT_FALSE(flag.wait_for(0ms));
    EXPECT_FALSE(flag.is_raised());
}

TEST(WakeFlag, RaisingWakesAWaiterLongBeforeItsBound) {
    WakeFlag flag;
    std::promise<void> waiting;
    auto waited = std::async(std::launch::async, [&] {
        waiting.set_value();
        return flag.wait_for(1h);
    });
    // The promise is set just before the wait begins, so raise may still come first; the result
    // must be true either way.
    waiting.get_future().wait();
    flag.raise();
    ASSERT_EQ(waited.wait_for(30s), std::future_status::ready) << "the waiter was not woken";
    EXPECT_TRUE(waited.get());
}

TEST(WakeFlag, RaisingTwiceKeepsItRaisedAndWakesEveryWaiter) {
    WakeFlag flag;
    // Nothing holds raise back until both threads wait, so either may find the flag already up.
    auto first = std::async(std::launch::async, [&] { return flag.wait_for(1h); });
    auto second = std::async(std::launch::async, [&] { return flag.wait_for(1h); });
    flag.raise();
    flag.raise();
    ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

}  // namespace
}  // namespace velmo
