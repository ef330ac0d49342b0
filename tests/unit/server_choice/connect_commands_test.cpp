/*
 * Exercises the commands that connect the client to a server, cancel that attempt or return to the
 * connect page, against a fake shell that records its calls and a server file in a temporary
 * folder. A test runs a command and then compares the shell's calls, the server in the shared
 * state, the pending `connecting` entry and the text of the file. The state changes as soon as
 * connect succeeds, but the file changes only once confirm_connection is given a page of the
 * chosen server. So the order of those two calls matters, and a failure or a cancel between them
 * must leave the file as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "presenting/showing_main_window.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/unreachable_server.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::FakeShell;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has no spaces and keeps the trailing slash, exactly as a save of OLD_SERVER writes it, so a test
// can compare the file with it even after a save.
constexpr std::string_view OLD_FILE = R"({"url":"https://old.example.com/"})";
constexpr std::string_view OLD_SERVER = "https://old.example.com/";

// Puts the same server in the window, the file and the state, so that a test can tell which of the
// three a command changed.
class ConnectCommandsTest : public testing::AppTest {
protected:
    // The body runs after config and file below have their values; `temp` belongs to the base
    // class, which is built before them.
    ConnectCommandsTest() {
        facts.config_dir = config;
        shell.window_urls["main"] = "https://old.example.com/channels/me";
        write_text(file, std::string(OLD_FILE));
        state.servers = testing::one_server(normalize_server_url(OLD_SERVER).value());
    }

    // Empty when no server is connected, so a test can tell that apart from any address.
    std::optional<std::string> state_url() const {
        auto server = shown_server(state.servers);
        return server ? std::optional(server->url_text()) : std::nullopt;
    }

    // Must stay above file, whose initializer reads it: members are initialized in the order of
    // their declaration.
    std::filesystem::path config = temp.path() / "velmo";
    std::filesystem::path file = config / "server.json";
};

TEST_F(ConnectCommandsTest, ConnectGrantsSetsAndNavigatesTheCallingWindowAndSavesOnceTheServerAnswers) {
    // Tasks handed to the shell run during the call instead of waiting for run_queued_tasks, so
    // their effects can be checked right after it.
    shell.run_tasks_inline = true;
    auto connected = connect(app, "main", "  Chat.Example.com:8443/some/path  ");
    ASSERT_TRUE(connected) << connected.error();

    EXPECT_TRUE(grants.allows("main", "https://chat.example.com:8443/channels/me", "allow-notify"));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://chat.example.com:8443/channels/me"));
    EXPECT_EQ(state_url(), "https://chat.example.com:8443/");
    EXPECT_EQ(read_text(file), OLD_FILE) << "not the choice until its page loads";

    // The page's address only has to belong to the chosen server; what is saved is the server's
    // address, without channels/me.
    confirm_connection(app, "https://chat.example.com:8443/channels/me");
    EXPECT_EQ(read_text(file), R"({"url":"https://chat.example.com:8443/"})");
    EXPECT_FALSE(state.servers.connecting.has_value());
}

// A shortcut for an unchanged address would fail here: the window must be granted and navigated
// again, and the attempt confirmed like any other.
TEST_F(ConnectCommandsTest, ConnectingToTheCurrentServerAgainRunsEveryStep) {
    shell.run_tasks_inline = true;
    ASSERT_TRUE(connect(app, "main", OLD_SERVER));
    EXPECT_TRUE(grants.allows("main", "https://old.example.com/channels/me", "allow-notify"));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://old.example.com/channels/me"));
    confirm_connection(app, "https://old.example.com/channels/me");
    EXPECT_EQ(read_text(file), OLD_FILE);
}

// The first failing step ends the command; nothing it did stays.
TEST_F(ConnectCommandsTest, ConnectStopsAtTheFirstFailingStep) {
    struct Case {
        std::string_view name;
        std::string_view typed;
        std::string_view failing_op;  // of the shell, or "grant" for a registry that refuses
        std::string_view want_error;
        std::vector<std::string> want_calls;
    };
    // The cases follow the order of connect's steps: the address, the grant, the navigation. Only
    // the last one expects a shell call, because the fake records a call even when it makes it
    // fail.
    const Case cases[] = {
        {"empty field", "", "", ENTER_SERVER_ADDRESS, {}},
        {"plain http to a foreign host", "http://chat.example.com", "", USE_HTTPS_NOT_HTTP, {}},
        {"credentials", "https://me@chat.example.com", "", LEAVE_OUT_CREDENTIALS, {}},
        {"grant fails", "chat.example.com", "grant", "Permission allow-notify not found", {}},
        {"navigation fails", "chat.example.com", "navigate_window", "navigate_window failed",
         {"navigate_window main https://chat.example.com/channels/me"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's shell, so calls and failures of one case do not reach the next. The
        // file and the state are still the fixture's and are therefore set again for each case.
        FakeShell shell;
        shell.window_urls["main"] = "velmo-ui://app/index.html";
        if (!c.failing_op.empty()) shell.failing.insert(std::string(c.failing_op));
        write_text(file, std::string(OLD_FILE));
        state.servers = testing::one_server(normalize_server_url(OLD_SERVER).value());
        // With an empty list of permissions the registry does not know allow-notify, which is what
        // makes the grant step fail.
        GrantRegistry registry(built_in_capabilities(),
                               c.failing_op == "grant" ? std::vector<std::string>{} : command_permissions());
        SavedFiles saved_by_case(shell);
        App app{shell, shell, facts, config_record, state, registry, command_table(), updates, saved_by_case};

        auto connected = connect(app, "main", c.typed);
        ASSERT_FALSE(connected);
        EXPECT_EQ(connected.error(), c.want_error);
        EXPECT_EQ(shell.calls(), c.want_calls);
        EXPECT_EQ(read_text(file), OLD_FILE);
        // In the navigation case the grant has already succeeded, so this also shows that a
        // failure at the last step leaves the old server in the state.
        EXPECT_EQ(state_url(), OLD_SERVER);
        EXPECT_FALSE(state.servers.connecting.has_value());
    }
}

// Only the first finished page of the chosen server, with no failure in between, makes it
// the choice; the loads of a run that started with its server never write the file.
TEST_F(ConnectCommandsTest, TheChoiceIsSavedWhenTheChosenServersPageHasLoaded) {
    shell.run_tasks_inline = true;
    constexpr std::string_view NEW_FILE = R"({"url":"https://chat.example.com/"})";
    struct Case {
        std::string_view name;
        std::vector<std::string_view> steps;  // "connect", "fail", "certificate", "retry", or an address that finished
        std::string_view want_file;
    };
    // For example, "the load failed" connects, ends the attempt, and then sees the right page
    // finish: with no attempt pending the file keeps OLD_FILE. In "a page of another origin" the
    // attempt is still pending, but neither address matches it.
    const Case cases[] = {
        {"the server's page", {"connect", "https://chat.example.com/channels/me"}, NEW_FILE},
        {"a page of another origin", {"connect", "velmo-ui://app/index.html", "https://old.example.com/"}, OLD_FILE},
        {"the load failed", {"connect", "fail", "https://chat.example.com/channels/me"}, OLD_FILE},
        {"an untrusted certificate, then Try again loaded it",
         {"connect", "certificate", "retry", "https://chat.example.com/channels/me"}, NEW_FILE},
        {"no server was chosen in this run", {"https://old.example.com/channels/me"}, OLD_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(file, std::string(OLD_FILE));
        state.servers = testing::one_server(normalize_server_url(OLD_SERVER).value());
        // A case may end with its attempt still pending, as the one with pages of another origin
        // does; the next case must not inherit it.
        state.servers.connecting.reset();
        for (auto step : c.steps) {
            if (step == "connect") {
                ASSERT_TRUE(connect(app, "main", "chat.example.com"));
            } else if (step == "fail") {
                // True means that the attempt was ended, so a page that finishes later no longer
                // counts.
                ASSERT_TRUE(end_failed_attempt(app, "main", "https://chat.example.com/channels/me",
                                               LoadFailure::timed_out, false));
            } else if (step == "certificate") {
                // The page about an unreachable server explains the certificate; the attempt goes on.
                ASSERT_FALSE(end_failed_attempt(app, "main", "https://chat.example.com/channels/me", LoadFailure::tls,
                                                true));
                ASSERT_TRUE(show_unreachable_page(app, "https://chat.example.com/channels/me", LoadFailure::tls));
            } else if (step == "retry") {
                // Loads the server again within the same attempt, so the page that finishes next
                // is saved without a second connect.
                ASSERT_TRUE(retry_server(app));
            } else {
                confirm_connection(app, step);
            }
        }
        EXPECT_EQ(read_text(file), c.want_file);
    }
}

TEST_F(ConnectCommandsTest, CancelGoesBackToThePreviousServerOnAFreshConnectPage) {
    shell.run_tasks_inline = true;
    ASSERT_TRUE(connect(app, "main", "chat.example.com"));
    // A second try replaces the first; the way back still leads to the server before both.
    ASSERT_TRUE(connect(app, "main", "other.example.com"));
    // Drops the navigations of both connects, so the comparison below sees only what cancelling
    // does.
    shell.clear_calls();

    ASSERT_TRUE(cancel_connect(app, "main"));
    // A fresh page, not the one left waiting, which the engine may no longer draw.
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main velmo-ui://app/index.html"));
    // The server from before the first attempt, not chat.example.com, which the second attempt
    // replaced.
    EXPECT_EQ(state_url(), OLD_SERVER);
    EXPECT_FALSE(state.servers.connecting.has_value());

    // The stopped load's end does not make it the choice.
    confirm_connection(app, "https://other.example.com/channels/me");
    EXPECT_EQ(read_text(file), OLD_FILE);
}

TEST_F(ConnectCommandsTest, CurrentServerAnswersTheConnectedServerAndWhetherThereIsAWayBack) {
    auto answer = current_server(app);
    EXPECT_EQ(answer.url, OLD_SERVER);
    EXPECT_FALSE(answer.dev);
    EXPECT_TRUE(answer.back);
    EXPECT_TRUE(answer.tray);

    // Without a connected server: the saved or default one, and no way back.
    config_record.dev_build = true;
    state.servers = testing::one_server(std::nullopt);
    // The fixture's file still names OLD_SERVER; without clearing it the answer would be that
    // address instead of the default.
    ASSERT_TRUE(save_server(app, std::nullopt));
    shell.clear_calls();
    answer = current_server(app);
    EXPECT_EQ(answer.url, default_server()->url_text());
    EXPECT_TRUE(answer.dev);
    EXPECT_FALSE(answer.back);
    shell.tray_host = false;
    EXPECT_FALSE(current_server(app).tray) << "the page names F10 instead";
    EXPECT_EQ(state_url(), std::nullopt);  // not changed
    EXPECT_THAT(shell.calls(), IsEmpty());
}

// Merely asking for the current server is enough to have a retired address replaced, both in the
// answer and in the file.
TEST_F(ConnectCommandsTest, CurrentServerMovesARetiredAddressInTheFile) {
    state.servers = testing::one_server(std::nullopt);
    write_text(file, R"({"url":")" + retired_servers().front().url_text() + "\"}");
    EXPECT_EQ(current_server(app).url, default_server()->url_text());
    // The new text is written through the saved files, so it must be flushed before the file is
    // read.
    saved.flush();
    EXPECT_EQ(read_text(file), R"({"url":")" + default_server()->url_text() + "\"}");
}

TEST_F(ConnectCommandsTest, ChangeServerKeepsTheChoiceAndBringsTheConnectPageForward) {
    auto changed = change_server(app);
    ASSERT_TRUE(changed) << changed.error();

    EXPECT_EQ(read_text(file), OLD_FILE);
    EXPECT_EQ(state_url(), OLD_SERVER);
    // The unread count is reset before the navigation, and the window is brought forward only
    // after it.
    EXPECT_THAT(shell.calls(), ElementsAre("show_unread 0 Velmo", "navigate_window main velmo-ui://app/index.html",
                                           "unminimize_window main", "show_window main", "focus_window main"));
    // The connect page is then pre-filled with the server the user was on, and leads back to it.
    auto answer = current_server(app);
    EXPECT_EQ(answer.url, OLD_SERVER);
    EXPECT_TRUE(answer.back);
}

TEST_F(ConnectCommandsTest, ChangeServerGivesUpAServerThatHasNotAnswered) {
    shell.run_tasks_inline = true;
    ASSERT_TRUE(connect(app, "main", "chat.example.com"));
    ASSERT_TRUE(show_unreachable_page(app, "https://chat.example.com/channels/me", LoadFailure::timed_out));
    ASSERT_TRUE(change_server(app));
    EXPECT_EQ(state_url(), OLD_SERVER);
    EXPECT_EQ(current_server(app).url, OLD_SERVER);
    // Goes to the restored server, not to the one that was given up, so it starts no new attempt
    // for chat.example.com.
    ASSERT_TRUE(retry_server(app));  // the way back
    // A late end of the load that was given up: nothing is pending for it, so the file stays.
    confirm_connection(app, "https://chat.example.com/channels/me");
    EXPECT_EQ(read_text(file), OLD_FILE);
}

TEST_F(ConnectCommandsTest, ChangeServerWithoutAMainWindowKeepsTheChoice) {
    // Without an address for "main" the fake has no main window. The unread count is reset before
    // that is noticed, hence the single call below although the command fails.
    shell.window_urls.clear();
    EXPECT_FALSE(change_server(app));
    EXPECT_EQ(read_text(file), OLD_FILE);
    EXPECT_EQ(state_url(), OLD_SERVER);
    EXPECT_THAT(shell.calls(), ElementsAre("show_unread 0 Velmo"));
}

TEST_F(ConnectCommandsTest, ChangeServerIgnoresEveryFailureButTheNavigation) {
    shell.failing = {"show_unread", "unminimize_window", "show_window", "focus_window"};
    ASSERT_TRUE(reset_server_choice(app));
    // All five steps were tried although four of them failed: the unread count, the navigation,
    // then unminimize, show and focus.
    EXPECT_EQ(shell.calls().size(), 5u);

    shell.clear_calls();
    // Replaces the whole set, so now only the navigation fails; the three window steps after it
    // must then not be tried.
    shell.failing = {"navigate_window"};
    auto changed = change_server(app);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "navigate_window failed");
    EXPECT_THAT(shell.calls(), ElementsAre("show_unread 0 Velmo", "navigate_window main velmo-ui://app/index.html"));
}

TEST_F(ConnectCommandsTest, LockedServersRefuseEveryChangeAndLeaveAllAsItWas) {
    facts.policy.lock_servers = true;
    const std::string locked = "Your organisation has set the server for this computer; it cannot be changed here.";
    // The initializers run from left to right before the loop starts, so the checks after the loop
    // cover all three commands together.
    const Result<void> attempts[] = {connect(app, "main", "https://new.example.com"), change_server(app),
                                     reset_server_choice(app)};
    for (const auto& attempt : attempts) {
        ASSERT_FALSE(attempt.ok());
        EXPECT_EQ(attempt.error(), locked);
    }
    // Even the reset of the unread count, the first step of change_server, must come after the
    // check of the policy.
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(state_url(), std::string(OLD_SERVER));
    EXPECT_FALSE(state.servers.connecting.has_value());
    EXPECT_EQ(read_text(file), OLD_FILE);
}

TEST_F(ConnectCommandsTest, ShowMainWindowUnminimisesShowsAndFocusesInThisOrder) {
    show_main_window(app);
    EXPECT_THAT(shell.calls(), ElementsAre("unminimize_window main", "show_window main", "focus_window main"));

    shell.clear_calls();
    // With no main window not one step is tried, unlike change_server, which still resets the
    // unread count.
    shell.window_urls.clear();
    show_main_window(app);
    EXPECT_THAT(shell.calls(), IsEmpty());
}

}  // namespace
}  // namespace velmo
