#include <gtest/gtest.h>

#include "server_choice/retry_schedule.hpp"

namespace velmo {
namespace {

TEST(RetrySchedule, GrowsThenStaysAtAMinute) {
    const struct {
        unsigned failed_tries;
        long long seconds;
    } cases[] = {{0, 5}, {1, 10}, {2, 30}, {3, 60}, {4, 60}, {100, 60}, {~0u, 60}};
    for (const auto& c : cases) EXPECT_EQ(next_try_delay(c.failed_tries).count(), c.seconds) << c.failed_tries;
}

}  // namespace
}  // namespace velmo
