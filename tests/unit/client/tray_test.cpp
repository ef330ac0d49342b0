/*
 * Checks the tray icon and its menu: what build_tray hands to the shell, which items a policy
 * removes, and what handle_tray_menu does for an item's id. The fake shell keeps the trays it was
 * given in shell.trays and records its calls as lines of text, so the menu is read from the first
 * and the effects from the second. Choices go to handle_tray_menu directly by id, which works
 * without a tray having been built.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>


#include "app_fixture.hpp"
#include "fake_shell.hpp"
#include "temp_folder.hpp"
#include "client/tray.hpp"
#include "origin/server_origin.hpp"
#include "server_choice/server_file.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class TrayTest : public testing::AppTest {
protected:
    // Creating the window is itself a recorded call, so a test that compares calls must clear them
    // afterwards.
    void create_main_window() { ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main", .url = "https://chat.example/"})); }
};

TEST_F(TrayTest, BuildsTheIconWithItsMenuInDisplayOrder) {
    ASSERT_TRUE(build_tray(app));

    EXPECT_THAT(shell.calls(), ElementsAre("create_tray"));
    ASSERT_EQ(shell.trays.size(), 1u);
    const auto& tray = shell.trays[0];
    EXPECT_EQ(tray.tooltip, "Velmo");
    EXPECT_TRUE(tray.with_icon);

    // Rows with an empty id are the separators, and the order of the rows is the order on screen.
    const struct {
        const char* id;
        const char* label;
        bool enabled;
    } expected[] = {
        {"open", "Open Velmo", true},
        {"change", "Change server\u2026", true},
        {"", "", true},
        {"check-updates", "Check for updates\u2026", true},
        {"restart-to-update", "No update waiting", false},
        {"", "", true},
        {"quit", "Quit Velmo", true},
    };
    // This must stop the test on a mismatch, since a longer menu would make the loop read past the
    // end of expected.
    ASSERT_EQ(tray.menu.size(), std::size(expected));
    for (std::size_t i = 0; i < tray.menu.size(); ++i) {
        EXPECT_EQ(tray.menu[i].id, expected[i].id) << i;
        EXPECT_EQ(tray.menu[i].label, expected[i].label) << i;
        // Whether a separator is enabled is not compared, so the true in its rows carries no
        // meaning.
        if (!tray.menu[i].separator()) {
            EXPECT_EQ(tray.menu[i].enabled, expected[i].enabled) << i;
        }
    }
}

TEST_F(TrayTest, WhatThePolicyFixesIsNotOffered) {
    // A separator goes with its group, so two never stand side by side: with updates off, both
    // update items and one of the two separators disappear, which leaves a single one before quit.
    const struct {
        const char* name;
        bool locked;
        bool updates_off;
        std::vector<std::string> ids;
    } cases[] = {
        {"locked servers", true, false, {"open", "", "check-updates", "restart-to-update", "", "quit"}},
        {"updates off", false, true, {"open", "change", "", "quit"}},
        {"both", true, true, {"open", "", "quit"}},
    };
    for (const auto& c : cases) {
        facts.policy.lock_servers = c.locked;
        facts.policy.updates_off = c.updates_off;
        // Trays pile up in the fake shell. Without this the second round would find two, and
        // trays[0] would still be the menu of the first case.
        shell.trays.clear();
        ASSERT_TRUE(build_tray(app));
        ASSERT_EQ(shell.trays.size(), 1u);
        std::vector<std::string> ids;
        for (const auto& item : shell.trays[0].menu) ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST_F(TrayTest, TheWindowMenuOffersEveryItemButOpenAndTheQuitShortcutChoosesQuit) {
    ASSERT_TRUE(build_tray(app));
    ASSERT_EQ(shell.trays.size(), 1u);
    const auto& tray = shell.trays[0];
    std::vector<std::string> in_window;
    for (const auto& item : tray.menu) {
        if (!item.separator() && item.in_window_menu) in_window.push_back(item.id);
    }
    EXPECT_THAT(in_window, ElementsAre("change", "check-updates", "restart-to-update", "quit"));
    // The shortcut is tied to the menu by id, so this must name an item that handle_tray_menu
    // knows.
    EXPECT_EQ(tray.quit_item, "quit");

    // The shortcut goes through the same handler as the menu: it ends the run.
    handle_tray_menu(app, tray.quit_item);
    EXPECT_EQ(shell.exit_status, 0);
}

TEST_F(TrayTest, AShellFailureFailsTheBuild) {
    shell.failing.insert("create_tray");
    EXPECT_FALSE(build_tray(app));
}

TEST_F(TrayTest, MenuItemsRunTheirActions) {
    create_main_window();
    const std::vector<std::string> shows = {"unminimize_window main", "show_window main", "focus_window main"};
    // Ids match exactly: "Open" and "open " do nothing, and neither does the empty id that
    // separators carry.
    const struct {
        const char* id;
        std::vector<std::string> calls;
    } cases[] = {
        {"open", shows},
        {"check-updates", {"spawn"}},  // the check runs as a task of its own
        {"restart-to-update", {}},  // nothing waits to be installed
        {"quit", {"exit 0"}},
        {"Open", {}},
        {"open ", {}},
        {"", {}},
        {"tray", {}},
    };
    for (const auto& c : cases) {
        // In the first round this also drops the create_window call left by create_main_window().
        shell.clear_calls();
        handle_tray_menu(app, c.id);
        EXPECT_THAT(shell.calls(), ElementsAreArray(c.calls)) << '"' << c.id << '"';
    }
    // Set by the quit row. Clearing the calls does not reset it, and the unknown ids after that
    // row leave it alone.
    EXPECT_EQ(shell.exit_status, 0);
}

TEST_F(TrayTest, ChangeKeepsTheServerUntilAnotherConnectsEvenWithoutAMainWindow) {
    const auto server = normalize_server_url("https://chat.example");
    ASSERT_TRUE(server);
    // The server goes both into the saved choice and into the shared state, because "change" must
    // leave each of them as it is.
    ASSERT_TRUE(save_server(app, server.value()));
    state.servers = testing::one_server(server.value());

    handle_tray_menu(app, "change");

    EXPECT_EQ(shown_server(state.servers), server.value());
    const auto loaded = load_server(app);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->url_text(), "https://chat.example/") << "the choice is kept";
}

}  // namespace
}  // namespace velmo
