/*
 * Checks how window geometries are written as JSON to the configuration folder and read back.
 * Saving goes through the fixture's saved files and reaches the disk with flush(), while
 * load_at_start() reads with a SavedFiles of its own, as a new run of the client would. The load
 * tests write the file's text themselves and count the entries that survive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "client/window_state_file.hpp"

namespace velmo {
namespace {

using testing::read_text;
using testing::write_text;

class WindowStateFileTest : public testing::AppTest {
protected:
    // The name is spelled out, so a changed file name, with which existing files would no longer
    // be found, fails these tests.
    std::filesystem::path file() const { return *facts.config_dir / ".window-state.json"; }
    // What a new start reads from the disk.
    WindowGeometries load_at_start() {
        // Made anew on each call, so that a load depends on the file as it is now and not on an
        // earlier case.
        SavedFiles run_files(shell);
        App run{shell, shell, facts, config_record, state, grants, command_table(), updates, run_files};
        return load_window_geometries(run);
    }
};

// The position differs from the previous one, so mixing up the two pairs shows in the text.
constexpr WindowGeometry MAXIMISED{.width = 1280, .height = 800, .x = 0, .y = 0, .prev_x = 40, .prev_y = 60,
                                   .maximized = true, .visible = false, .decorated = true, .fullscreen = false};

TEST_F(WindowStateFileTest, WritesTheMembersInTheirFixedOrderAndReadsThemBack) {
    ASSERT_TRUE(save_window_geometries(app, {{"main", MAXIMISED}}));
    // Saving alone need not have written the file yet; the text is compared only after this.
    saved.flush();
    EXPECT_EQ(read_text(file()),
              R"({"main":{"width":1280,"height":800,"x":0,"y":0,"prev_x":40,"prev_y":60,)"
              R"("maximized":true,"visible":false,"decorated":true,"fullscreen":false}})");
    const auto loaded = load_at_start();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.at("main"), MAXIMISED);
}

TEST_F(WindowStateFileTest, BrokenEntriesAndTheLaunchWindowAreDropped) {
    const std::string good = R"({"width":900,"height":700,"x":1,"y":2,"prev_x":1,"prev_y":2,)"
                             R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})";
    struct Case {
        const char* name;
        std::string text;
        std::size_t remembered;
    };
    // In the good entry the width's digits start at index 9, after {"width":, and are three long,
    // so replace(9, 3, ...) swaps just 900 for a string, a zero or a number above 2147483647. Each
    // row edits a copy. The launch window's entry has good values and is dropped for its label
    // alone.
    const Case cases[] = {
        {"good", R"({"main":)" + good + "}", 1},
        {"the launch window", R"({"updater":)" + good + "}", 0},
        {"a member missing", R"({"main":{"width":900}})", 0},
        {"a member of the wrong type", R"({"main":)" + std::string(good).replace(9, 3, "\"9\"") + "}", 0},
        {"no width", R"({"main":)" + std::string(good).replace(9, 3, "0") + "}", 0},
        {"beyond an int", R"({"main":)" + std::string(good).replace(9, 3, "9999999999") + "}", 0},
        {"not an object", "[1,2]", 0},
        {"not JSON", "{", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(file(), c.text);
        EXPECT_EQ(load_at_start().size(), c.remembered);
    }
    // A missing file counts as nothing remembered, just like a broken one.
    std::filesystem::remove(file());
    EXPECT_TRUE(load_at_start().empty());
}

TEST_F(WindowStateFileTest, WithoutAConfigurationFolderNothingIsReadOrWritten) {
    facts.config_dir.reset();
    // Loading has no failure to report and gives an empty result, while saving tells its caller
    // that nothing was kept.
    EXPECT_TRUE(load_window_geometries(app).empty());
    EXPECT_FALSE(save_window_geometries(app, {{"main", MAXIMISED}}));
}

}  // namespace
}  // namespace velmo
