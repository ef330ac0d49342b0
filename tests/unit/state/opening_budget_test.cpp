#include <gtest/gtest.h>

#include "state/opening_budget.hpp"

namespace velmo {
namespace {

// A few at once, then one more each interval; what was not used never piles up beyond the
// few.
TEST(OpeningBudgetTest, AFewAtOnceThenOneEachInterval) {
    OpeningBudget budget;
    const auto start = OpeningBudget::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < OPENINGS_AT_ONCE; ++i) EXPECT_TRUE(budget.spend(start)) << i;
    EXPECT_FALSE(budget.spend(start));
    EXPECT_FALSE(budget.spend(start + OPENING_INTERVAL / 2));
    EXPECT_TRUE(budget.spend(start + OPENING_INTERVAL));
    EXPECT_FALSE(budget.spend(start + OPENING_INTERVAL));

    const auto much_later = start + 100 * OPENING_INTERVAL;
    for (int i = 0; i < OPENINGS_AT_ONCE; ++i) EXPECT_TRUE(budget.spend(much_later)) << i;
    EXPECT_FALSE(budget.spend(much_later));
}

}  // namespace
}  // namespace velmo
