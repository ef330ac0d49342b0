#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app_fixture.hpp"
#include "client/app_events.hpp"
#include "client/deep_links.hpp"
#include "client/lifecycle.hpp"
#include "client/setup.hpp"
#include "client/shell_settings.hpp"
#include "client/window_policies.hpp"
#include "presenting/main_window_hand_over.hpp"
#include "presenting/showing_main_window.hpp"

namespace velmo {
namespace {

using testing::FakeShell;
using ::testing::ElementsAre;

class SetupTest : public testing::AppTest {
protected:
    std::vector<std::string> window_and_task_calls() const {
        std::vector<std::string> picked;
        for (const auto& call : shell.calls())
            if (call.starts_with("create_") || call.starts_with("spawn") || call.starts_with("post_after"))
                picked.push_back(call);
        return picked;
    }

    // Runs the set-up's delayed task that opens the launch window, as its time comes.
    void open_launch_window_when_due() {
        ASSERT_FALSE(shell.delayed_tasks.empty());
        // A copy: the task may schedule another one.
        auto task = shell.delayed_tasks.front();
        task();
    }
};

TEST_F(SetupTest, WithAServerTheMainWindowLoadsItHiddenBehindTheLaunchWindow) {
    ASSERT_TRUE(setup_application(app));

    EXPECT_TRUE(grants.allows("main", "https://app.velmo.chat/channels/me", "allow-notify"));
    EXPECT_THAT(window_and_task_calls(),
                ElementsAre("create_window main https://app.velmo.chat/channels/me",
                            // the launch window, where start-up takes long enough to see it
                            "post_after 700", "spawn", "create_tray",
                            // the bundle an update replaced is no longer needed
                            "spawn", "post_after 21600000"));
    ASSERT_EQ(shell.windows.size(), 1u);
    open_launch_window_when_due();
    ASSERT_EQ(shell.windows.size(), 2u);
    const auto& main = shell.windows[0];
    EXPECT_EQ(main.title, "Velmo");
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(main.size.width, 1280);
    EXPECT_EQ(main.size.height, 800);
    ASSERT_TRUE(main.min_size);
    EXPECT_EQ(main.min_size->width, 940);
    EXPECT_EQ(main.min_size->height, 600);
    EXPECT_TRUE(main.policy_hooks);
    EXPECT_TRUE(main.window_menu);
    EXPECT_FALSE(main.titlebar_marker.empty());

    const auto& launch = shell.windows[1];
    EXPECT_EQ(launch.title, "Velmo");
    EXPECT_TRUE(launch.visible);
    EXPECT_EQ(launch.size.width, 300);
    EXPECT_EQ(launch.size.height, 340);
    EXPECT_FALSE(launch.resizable);
    EXPECT_FALSE(launch.maximizable);
    EXPECT_FALSE(launch.decorated);
    EXPECT_TRUE(launch.centered);
    EXPECT_TRUE(launch.focused);
    EXPECT_TRUE(launch.titlebar_marker.empty());
    EXPECT_FALSE(launch.policy_hooks);
    EXPECT_FALSE(launch.window_menu);
    EXPECT_TRUE(shown_server(state.servers).has_value());
}

std::string ui_file(const char* name) {
    std::ifstream file(std::filesystem::path(VELMO_TEST_DATA_DIR) / ".." / ".." / "ui" / name);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Before a page paints, its window shows the page's own background, never the toolkit's;
// the launch window appears only with its page.
TEST_F(SetupTest, EachWindowStartsInItsPagesBackground) {
    ASSERT_TRUE(setup_application(app));
    open_launch_window_when_due();
    ASSERT_EQ(shell.windows.size(), 2u);
    const auto& main = shell.windows[0];
    const auto& launch = shell.windows[1];
    EXPECT_TRUE(launch.appears_with_page);
    EXPECT_FALSE(main.appears_with_page);
    EXPECT_EQ(launch.background, "#1b1c22");
    EXPECT_EQ(main.background, "#1a1b1f");
    EXPECT_NE(ui_file("updater.css").find("background: " + launch.background + ";"), std::string::npos);
    EXPECT_NE(ui_file("connect.css").find("--surface: " + main.background + ";"), std::string::npos);
}

TEST_F(SetupTest, StartupTaskRevealsTheLoadedMainWindowAndClosesTheLaunchWindow) {
    ASSERT_TRUE(setup_application(app));
    open_launch_window_when_due();
    state.startup.main_loaded = true;
    shell.clear_calls();

    shell.run_queued_tasks();

    EXPECT_THAT(shell.calls(), ElementsAre("show_window main", "apply_window_geometry main", "focus_window main",
                                           "close_window updater"));
    EXPECT_EQ(state.startup.status.phase, "starting");
}

// On a fast server the main window is shown before the launch window is due, and no launch
// window appears at all; nor does one once the user has brought the main window forward.
TEST_F(SetupTest, NoLaunchWindowOpensAfterTheHandOver) {
    ASSERT_TRUE(setup_application(app));
    state.startup.main_loaded = true;
    shell.run_queued_tasks();
    open_launch_window_when_due();
    EXPECT_EQ(shell.windows.size(), 1u);
}

// Once the server has answered, the page is laid out in the hidden main window; start-up
// looks again later instead of opening a launch window that would only compete with it.
TEST_F(SetupTest, AnAnsweringServerPostponesTheLaunchWindowUntilTheMainWindowShows) {
    ASSERT_TRUE(setup_application(app));
    mark_main_loaded(app, PageLoad::committed);
    shell.clear_calls();
    open_launch_window_when_due();
    EXPECT_EQ(shell.windows.size(), 1u);
    EXPECT_THAT(shell.calls(), ElementsAre("post_after 700"));

    show_main_window(app);
    shell.clear_calls();
    auto next_look = shell.delayed_tasks.back();
    next_look();
    EXPECT_EQ(shell.windows.size(), 1u);
    EXPECT_TRUE(shell.calls().empty()) << "no more looks once the main window shows";
}

TEST_F(SetupTest, NoLaunchWindowOpensOnceTheUserShowedTheMainWindow) {
    ASSERT_TRUE(setup_application(app));
    show_main_window(app);
    open_launch_window_when_due();
    EXPECT_EQ(shell.windows.size(), 1u);
}

// Everything but what is shown stays as in an ordinary start: the server's page loads, the
// start-up check runs, the tray and the periodic check are there.
TEST_F(SetupTest, InTheBackgroundNothingIsShownYetTheMainWindowLoadsAndTheStartupCheckRuns) {
    facts.options.background = true;
    ASSERT_TRUE(setup_application(app));
    EXPECT_THAT(window_and_task_calls(), ElementsAre("create_window main https://app.velmo.chat/channels/me", "spawn",
                                                     "create_tray", "spawn", "post_after 21600000"));
    ASSERT_EQ(shell.windows.size(), 1u);
    EXPECT_FALSE(shell.windows[0].visible);

    state.startup.main_loaded = true;
    shell.clear_calls();
    shell.run_queued_tasks();
    // The window gets its remembered geometry now, so that showing it later needs nothing more.
    EXPECT_THAT(shell.calls(), ElementsAre("apply_window_geometry main"));
    EXPECT_EQ(state.startup.status.phase, "starting");

    shell.clear_calls();
    handle_links(app, {"velmo"}, LinkRoad::second_start);
    EXPECT_THAT(shell.calls(), ElementsAre("unminimize_window main", "show_window main", "focus_window main"));
}

TEST_F(SetupTest, ASecondStartInTheBackgroundLeavesTheRunningClientAsItIs) {
    ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main", .visible = false}));
    shell.clear_calls();
    handle_links(app, {"velmo", "--background"}, LinkRoad::second_start);
    EXPECT_TRUE(shell.calls().empty());
}

// Where the web processes cannot be sandboxed, the main window names the reason and
// nothing from the server is loaded or asked for.
TEST_F(SetupTest, WithoutTheSandboxTheMainWindowShowsWhyAndNothingElseRuns) {
    facts.sandbox_unavailable = "/usr/bin/bwrap is not installed";
    ASSERT_TRUE(setup_application(app));
    EXPECT_THAT(window_and_task_calls(),
                ElementsAre("create_window main velmo-ui://app/sandbox.html?reason=%2Fusr%2Fbin%2Fbwrap+is+not+installed",
                            "create_tray"));
    EXPECT_EQ(navigation_policy(app, {.url = "https://app.velmo.chat/channels/me", .user_gesture = true, .by_client = true}),
              NavigationDecision::refuse);
    EXPECT_TRUE(shell.calls_starting("open_url").empty());
}

TEST_F(SetupTest, EachFailingStepEndsSetUp) {
    for (std::string op : {"grant", "create_window", "create_tray"}) {
        SCOPED_TRACE(op);
        FakeShell failing_shell;
        failing_shell.failing = {op};
        SharedState fresh;
        // A registry that knows none of the commands' permissions refuses the server's grant.
        GrantRegistry registry(built_in_capabilities(), op == "grant" ? std::vector<std::string>{} : command_permissions());
        App failing_app{failing_shell, failing_shell, facts, app_config(), fresh, registry, command_table(), updates, saved};
        EXPECT_FALSE(setup_application(failing_app));
        if (op == "grant") {
            EXPECT_TRUE(failing_shell.windows.empty());
            EXPECT_FALSE(shown_server(fresh.servers).has_value());
        }
    }
}

TEST_F(SetupTest, ClosingTheMainWindowHidesItWhileTheDesktopShowsTheTrayAndQuitsOtherwise) {
    shell.window_urls["main"] = "https://app.velmo.chat/channels/me";
    const struct {
        bool tray_host;
        const char* action;
    } cases[] = {{true, "hide_window main"}, {false, "exit 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray_host);
        shell.tray_host = c.tray_host;
        shell.clear_calls();
        shell.exit_status.reset();
        EXPECT_TRUE(handle_close_request(app, "main"));
        EXPECT_FALSE(handle_close_request(app, "updater"));
        EXPECT_FALSE(handle_close_request(app, "Main"));
        EXPECT_THAT(shell.calls(), ElementsAre(c.action));
    }
}

TEST_F(SetupTest, TheTrayHostIsAskedAtEachCloseSoAHostThatComesOrGoesCounts) {
    ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main"}));
    shell.tray_host = false;
    shell.clear_calls();
    EXPECT_TRUE(handle_close_request(app, "main"));
    shell.tray_host = true;
    EXPECT_TRUE(handle_close_request(app, "main"));
    EXPECT_THAT(shell.calls(), ElementsAre("exit 0", "hide_window main"));
}

TEST_F(SetupTest, RevealAndReopenTouchOnlyAnExistingMainWindow) {
    reveal_main_window(app);
    handle_reopen(app);
    EXPECT_TRUE(shell.calls().empty());

    ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main"}));
    shell.clear_calls();
    shell.failing = {"show_window"};  // a failed step does not stop the next
    handle_reopen(app);
    EXPECT_THAT(shell.calls(), ElementsAre("unminimize_window main", "show_window main", "focus_window main"));
}

TEST(ShellSettingsTest, TheLaunchWindowIsNeverRemembered) {
    auto settings = shell_settings();
    EXPECT_THAT(settings.window_state.never_remembered, ElementsAre("updater"));
    EXPECT_THAT(settings.window_state.applied_on_reveal, ElementsAre("main"));
}

}  // namespace
}  // namespace velmo
