#include <gtest/gtest.h>

#include "state/launch_window_life.hpp"

namespace velmo {
namespace {

using Clock = LaunchWindowLife::Clock;

TEST(LaunchWindowLifeTest, AWindowSeenStaysLongEnoughToBeReadAndOneNotSeenGoesAtOnce) {
    LaunchWindowLife unseen;
    int opened = 0;
    EXPECT_TRUE(unseen.open_unless_shown_main([&] { ++opened; }));
    EXPECT_FALSE(unseen.open_unless_shown_main([&] { ++opened; }));
    const auto at_unseen = unseen.main_shown();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(at_unseen.opened);
    EXPECT_EQ(LaunchWindowLife::stay_until(at_unseen), std::nullopt);

    LaunchWindowLife seen;
    EXPECT_TRUE(seen.open_unless_shown_main([] {}));
    const auto before = Clock::now();
    seen.page_seen();
    seen.page_seen();  // later polls leave the first moment
    const auto until = LaunchWindowLife::stay_until(seen.main_shown());
    ASSERT_TRUE(until);
    EXPECT_GE(*until, before + LAUNCH_SHOWN_AT_LEAST);
    EXPECT_LE(*until, Clock::now() + LAUNCH_SHOWN_AT_LEAST);
}

// The launch window covers waiting for the server, never a page that is only being laid out
// (unless that takes very long).
TEST(LaunchWindowLifeTest, ItIsDueWhileTheServerKeepsTheUserWaiting) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds waited;
        bool answered;
        bool fetching;
        bool due;
    };
    const Case cases[] = {
        {milliseconds(0), false, true, false},      // too early for anything
        {LAUNCH_DELAY, false, false, true},         // the server has not answered
        {LAUNCH_DELAY, true, true, true},           // an update is being fetched
        {LAUNCH_DELAY, true, false, false},         // the page is being laid out
        {LAUNCH_LATEST - milliseconds(1), true, false, false},
        {LAUNCH_LATEST, true, false, true},         // and that takes very long
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launch_window_due(c.waited, c.answered, c.fetching), c.due)
            << c.waited.count() << " ms, answered " << c.answered << ", fetching " << c.fetching;
    }
}

TEST(LaunchWindowLifeTest, NothingOpensOnceTheMainWindowIsShown) {
    LaunchWindowLife life;
    const auto at = life.main_shown();
    EXPECT_FALSE(at.opened);
    EXPECT_FALSE(life.open_unless_shown_main([] { ADD_FAILURE() << "opened after the main window"; }));
}

}  // namespace
}  // namespace velmo
