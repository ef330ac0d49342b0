/*
 * Checks page zoom from the step function, through the text of the zoom file, to a request handled
 * by the whole client. A request moves the current level to a neighbouring step, and a changed
 * level is saved and given to a main window created later. The file holds a common level and may
 * hold levels for single servers, keyed by origin; a server without a usable one takes the common
 * level. Writes are deferred, so a test must flush before it looks at the file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "app_fixture.hpp"
#include "base/file_io.hpp"
#include "client/main_window.hpp"
#include "server_choice/page_zoom.hpp"

namespace velmo {
namespace {

TEST(PageZoomTest, RequestsMoveThroughTheStepsAndStopAtBothEnds) {
    struct Case {
        const char* name;
        double current;
        ZoomRequest request;
        double want;
    };
    // A level within rounding distance of a step counts as that step: 1.2499999 is taken as 1.25,
    // so zooming in gives 1.5, where a plain comparison would stop at 1.25 and seem to do nothing.
    // Levels outside the range land on the nearest end, and a value that is not a number is
    // treated as 1.0.
    const Case cases[] = {
        {"in from 100 %", 1.0, ZoomRequest::in, 1.1},
        {"out from 100 %", 1.0, ZoomRequest::out, 0.9},
        {"in from between two steps", 1.3, ZoomRequest::in, 1.5},
        {"out from between two steps", 1.3, ZoomRequest::out, 1.25},
        {"in from a level the engine rounded", 1.2499999, ZoomRequest::in, 1.5},
        {"out from a level the engine rounded", 0.6700001, ZoomRequest::out, 0.5},
        {"in at the largest step", 3.0, ZoomRequest::in, 3.0},
        {"out at the smallest step", 0.5, ZoomRequest::out, 0.5},
        {"in from above the range", 7.0, ZoomRequest::in, 3.0},
        {"out from below the range", 0.1, ZoomRequest::out, 0.5},
        {"reset", 2.5, ZoomRequest::reset, 1.0},
        {"in from no number", std::numeric_limits<double>::quiet_NaN(), ZoomRequest::in, 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(next_zoom_level(c.current, c.request), c.want);
    }
}

TEST(PageZoomTest, EveryStepIsReachedBothWays) {
    // Both loops end only if every request moves to another step; one that returned its own input
    // would keep them running.
    std::vector<double> up{0.5};
    while (up.back() < 3.0) up.push_back(next_zoom_level(up.back(), ZoomRequest::in));
    std::vector<double> down{3.0};
    while (down.back() > 0.5) down.push_back(next_zoom_level(down.back(), ZoomRequest::out));
    std::reverse(down.begin(), down.end());
    // Compares the doubles exactly, so both directions must yield the very same values, not merely
    // close ones.
    EXPECT_EQ(up, down);
    EXPECT_EQ(up.size(), 13u);
    // Reset goes to 1.0, so that has to be a step which zooming can reach too.
    EXPECT_THAT(up, ::testing::Contains(1.0));
}

TEST(PageZoomTest, TheFileReadsBackOnlyAWellFormedLevelWithinRange) {
    struct Case {
        const char* name;
        std::string text;
        double want;
    };
    // A number outside the range is moved to its nearest end, so 40 becomes 3.0 and 0 becomes 0.5,
    // while text without a usable number gives 1.0. A level between two steps, such as 1.3, is
    // kept and not rounded.
    const Case cases[] = {
        {"a step", R"({"level": 1.25})", 1.25},
        {"between steps", R"({"level": 1.3})", 1.3},
        {"an integer", R"({"level": 2})", 2.0},
        {"too large", R"({"level": 40})", 3.0},
        {"too small", R"({"level": 0})", 0.5},
        {"negative", R"({"level": -1.5})", 0.5},
        {"a string", R"({"level": "1.5"})", 1.0},
        {"no level", R"({"zoom": 1.5})", 1.0},
        {"not an object", "[1.5]", 1.0},
        {"broken", R"({"level": 1.5)", 1.0},
        {"empty", "", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(zoom_levels_from_text(c.text).level, c.want);
    }
    EXPECT_DOUBLE_EQ(zoom_levels_from_text(zoom_file_text({1.75})).level, 1.75);
    EXPECT_DOUBLE_EQ(zoom_levels_from_text(zoom_file_text({9.0})).level, 3.0);
}

TEST(PageZoomTest, ServersLevelsReadBackAndABrokenOneFallsBackToTheCommonLevel) {
    // One entry of each kind: a is valid, b is not a number and falls back to 1.1, c is too large
    // and becomes 3.0; d, asked for below, is not listed.
    const auto levels = zoom_levels_from_text(
        R"({"level": 1.1, "servers": {"https://a.example": 1.5, "https://b.example": "big", "https://c.example": 9}})");
    EXPECT_DOUBLE_EQ(levels.of("https://a.example"), 1.5);
    EXPECT_DOUBLE_EQ(levels.of("https://b.example"), 1.1);
    EXPECT_DOUBLE_EQ(levels.of("https://c.example"), 3.0);
    EXPECT_DOUBLE_EQ(levels.of("https://d.example"), 1.1);
    // The broken entry is dropped when written, not replaced by the common level, so b goes on
    // following that level.
    EXPECT_EQ(zoom_file_text(levels), R"({"level":1.1,"servers":{"https://a.example":1.5,"https://c.example":3.0}})");
    // A servers value of the wrong type costs only the servers' levels; the common one is still
    // read.
    EXPECT_DOUBLE_EQ(zoom_levels_from_text(R"({"level": 1.1, "servers": [1.5]})").of("https://a.example"), 1.1);
}

class PageZoomFileTest : public testing::AppTest {
protected:
    std::filesystem::path file() const { return folder / "config" / "zoom.json"; }
    // Flushes first, since a level just changed may still be waiting to be written. An unreadable
    // file gives a text that no expected content equals.
    std::string file_text() {
        saved.flush();
        return read_file(file(), 4096).value_or("<missing>");
    }
};

TEST_F(PageZoomFileTest, AChangedLevelIsWrittenAndTheMainWindowStartsWithIt) {
    EXPECT_DOUBLE_EQ(load_zoom_level(app, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::in, 1.0), 1.1);
    // The caller passes the level it has now, here the result of the request before; the file ends
    // up with only the last one.
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::in, 1.1), 1.25);
    EXPECT_EQ(file_text(), R"({"level":1.25})");

    ASSERT_TRUE(create_main_window(app, "https://chat.example.com/channels/me", false));
    ASSERT_EQ(shell.windows.size(), 1u);
    ASSERT_TRUE(shell.windows[0].zoom);
    EXPECT_DOUBLE_EQ(*shell.windows[0].zoom, 1.25);
    open_launch_window(app);
    ASSERT_EQ(shell.windows.size(), 2u);
    // The launch window gets no level at all, rather than 1.0: the saved zoom is meant for the
    // main window.
    EXPECT_FALSE(shell.windows[1].zoom);
}

TEST_F(PageZoomFileTest, AServerLeftAloneZoomsWithTheCommonLevelAgain) {
    app.state.servers = testing::one_server(normalize_server_url("https://a.example").value());
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file()) << R"({"level":1.0,"servers":{"https://a.example":2.0,"https://b.example":1.5}})";
    EXPECT_DOUBLE_EQ(load_zoom_level(app, shown_server(app.state.servers)), 2.0);
    // The step down from the server's own 2.0 becomes the common level, and the server's entry
    // goes; b keeps its 1.5.
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::out, 2.0), 1.75);
    EXPECT_EQ(file_text(), R"({"level":1.75,"servers":{"https://b.example":1.5}})");
    EXPECT_DOUBLE_EQ(load_zoom_level(app, shown_server(app.state.servers)), 1.75);
}

TEST_F(PageZoomFileTest, ARequestThatChangesNothingWritesNothing) {
    // Three ways to change nothing: a reset at 1.0, zooming in at the largest step, and a request
    // from a window other than the main one.
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::reset, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::in, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(handle_zoom(app, "updater", ZoomRequest::in, 1.0), 1.0);
    // Without this a write still waiting would go unnoticed by the check below.
    saved.flush();
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PageZoomFileTest, AFailedWriteIsOneLineAndTheLevelStillChanges) {
    // A file where the folder should be: nothing can be written below it.
    std::ofstream(folder / "config") << "in the way";
    ::testing::internal::CaptureStderr();
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::out, 1.0), 0.9);
    // The write is tried by now at the latest, so the flush must come before the capture ends.
    saved.flush();
    const auto line = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(line, ::testing::StartsWith("cannot save the zoom level: "));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
}  // namespace velmo
