#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>


#include "app_fixture.hpp"
#include "client/tray.hpp"
#include "commands/set_badge.hpp"
#include "fake_shell.hpp"
#include "language_fixture.hpp"
#include "presenting/unread_count.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(TrayTooltip, InTheUsersLanguageWithTheFormOfTheCount) {
    const struct {
        const char* language;
        std::uint32_t count;
        const char* tooltip;
    } cases[] = {
        {"de", 0, "Velmo"},
        {"de", 1, "Velmo: 1 ungelesene Erw\u00e4hnung"},
        {"de", 3, "Velmo: 3 ungelesene Erw\u00e4hnungen"},
        {"fr", 1, "Velmo\u00a0: 1 mention non lue"},
        {"fr", 3, "Velmo\u00a0: 3 mentions non lues"},
        {"xx", 3, "Velmo: 3 unread mentions"},
    };
    for (const auto& c : cases) {
        InLanguage language(c.language);
        EXPECT_EQ(tray_tooltip("Velmo", c.count), c.tooltip) << c.language << " " << c.count;
    }
}

TEST(TrayTooltip, ProductNameThenTheCount) {
    const struct {
        std::uint32_t count;
        const char* tooltip;
    } cases[] = {
        {0, "Velmo"},
        {1, "Velmo: 1 unread mention"},
        {2, "Velmo: 2 unread mentions"},
        {1000000, "Velmo: 1000000 unread mentions"},
        {4294967295u, "Velmo: 4294967295 unread mentions"},
    };
    for (const auto& c : cases) EXPECT_EQ(tray_tooltip("Velmo", c.count), c.tooltip) << c.count;
}

class SetBadgeTest : public testing::AppTest {
protected:
    void create_main_window() { ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main", .url = "https://chat.example/"})); }
    void create_tray() { ASSERT_TRUE(build_tray(app)); }
};

TEST_F(SetBadgeTest, ShowsTheCountWithItsTooltip) {
    create_main_window();
    create_tray();
    const struct {
        std::uint32_t count;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"show_unread 0 Velmo"}},
        {1, {"show_unread 1 Velmo: 1 unread mention"}},
        {2, {"show_unread 2 Velmo: 2 unread mentions"}},
        {4294967295u, {"show_unread 4294967295 Velmo: 4294967295 unread mentions"}},
    };
    for (const auto& c : cases) {
        for (const auto& overlay : {std::optional<std::vector<std::uint8_t>>{}, std::optional(std::vector<std::uint8_t>{1, 2})}) {
            shell.clear_calls();
            set_badge(app, c.count, overlay);
            EXPECT_THAT(shell.calls(), ElementsAreArray(c.calls)) << c.count << (overlay ? " with overlay" : "");
        }
    }
}

// The badge belongs to the application: the count is shown before there is a tray.
TEST_F(SetBadgeTest, TheCountIsShownWithoutATray) {
    set_badge(app, 3, std::nullopt);
    EXPECT_THAT(shell.calls(), ElementsAre("show_unread 3 Velmo: 3 unread mentions"));
}

// The page is not told of a desktop that could not show the count.
TEST_F(SetBadgeTest, AFailedDisplayIsIgnored) {
    create_main_window();
    create_tray();
    shell.failing = {"show_unread"};
    shell.clear_calls();
    set_badge(app, 5, std::nullopt);
    EXPECT_THAT(shell.calls(), ElementsAre("show_unread 5 Velmo: 5 unread mentions"));
}

// The old server's count goes from both places.
TEST_F(SetBadgeTest, ChangingTheServerClearsTheBadgeAndTheTooltip) {
    create_main_window();
    create_tray();
    set_badge(app, 7, std::nullopt);
    shell.clear_calls();

    handle_tray_menu(app, "change");

    EXPECT_THAT(shell.calls_starting("show_unread"), ElementsAre("show_unread 0 Velmo"));
}

}  // namespace
}  // namespace velmo
