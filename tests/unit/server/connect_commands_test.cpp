#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/showing_main_window.hpp"
#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "app_fixture.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "server/connect_commands.hpp"
#include "server/server_file.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::FakeShell;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view OLD_FILE = R"({"url":"https://old.example.com/"})";
constexpr std::string_view OLD_SERVER = "https://old.example.com/";

class ConnectCommandsTest : public testing::AppTest {
protected:
    ConnectCommandsTest() {
        facts.config_dir = config;
        shell.window_urls["main"] = "https://old.example.com/channels/me";
        write_text(file, std::string(OLD_FILE));
        state.server.set(normalize_server_url(OLD_SERVER).value());
    }

    std::optional<std::string> state_url() const {
        auto server = state.server.get();
        return server ? std::optional(server->url_text()) : std::nullopt;
    }

    std::filesystem::path config = temp.path() / "velmo";
    std::filesystem::path file = config / "server.json";
};

TEST_F(ConnectCommandsTest, ConnectGrantsSavesSetsAndNavigatesTheCallingWindow) {
    auto connected = connect(app, "main", "  Chat.Example.com:8443/some/path  ");
    ASSERT_TRUE(connected) << connected.error();

    EXPECT_TRUE(grants.allows("main", "https://chat.example.com:8443/channels/me", "allow-notify"));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://chat.example.com:8443/channels/me"));
    EXPECT_EQ(read_text(file), R"({"url":"https://chat.example.com:8443/"})");
    EXPECT_EQ(state_url(), "https://chat.example.com:8443/");
}

TEST_F(ConnectCommandsTest, ConnectingToTheCurrentServerAgainRunsEveryStep) {
    ASSERT_TRUE(connect(app, "main", OLD_SERVER));
    EXPECT_TRUE(grants.allows("main", "https://old.example.com/channels/me", "allow-notify"));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://old.example.com/channels/me"));
    EXPECT_EQ(read_text(file), OLD_FILE);
}

// The first failing step ends the command; what it leaves behind follows from its place.
TEST_F(ConnectCommandsTest, ConnectStopsAtTheFirstFailingStep) {
    struct Case {
        std::string_view name;
        std::string_view typed;
        std::string_view failing_op;  // of the shell, or "grant" for a registry that refuses
        bool without_config_folder;
        std::string_view want_error;
        std::vector<std::string> want_calls;
        std::optional<std::string> want_file;
        std::string_view want_state;
    };
    const std::string new_file = R"({"url":"https://chat.example.com/"})";
    const Case cases[] = {
        {"empty field", "", "", false, ENTER_SERVER_ADDRESS, {}, std::string(OLD_FILE), OLD_SERVER},
        {"plain http to a foreign host", "http://chat.example.com", "", false, USE_HTTPS_NOT_HTTP, {},
         std::string(OLD_FILE), OLD_SERVER},
        {"credentials", "https://me@chat.example.com", "", false, LEAVE_OUT_CREDENTIALS, {}, std::string(OLD_FILE),
         OLD_SERVER},
        {"grant fails: nothing saved", "chat.example.com", "grant", false, "Permission allow-notify not found", {},
         std::string(OLD_FILE), OLD_SERVER},
        {"save fails: state kept", "chat.example.com", "", true, NO_CONFIGURATION_FOLDER, {}, std::string(OLD_FILE),
         OLD_SERVER},
        {"navigation fails: saved and current", "chat.example.com", "navigate_window", false,
         "navigate_window failed", {"navigate_window main https://chat.example.com/channels/me"}, new_file,
         "https://chat.example.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell shell;
        shell.window_urls["main"] = "velmo-ui://app/index.html";
        facts.config_dir = c.without_config_folder ? std::nullopt : std::optional(config);
        if (!c.failing_op.empty()) shell.failing.insert(std::string(c.failing_op));
        write_text(file, std::string(OLD_FILE));
        state.server.set(normalize_server_url(OLD_SERVER).value());
        GrantRegistry registry(built_in_capabilities(),
                               c.failing_op == "grant" ? std::vector<std::string>{} : command_permissions());
        App app{shell, shell, facts, config_record, state, registry, command_table(), updates};

        auto connected = connect(app, "main", c.typed);
        ASSERT_FALSE(connected);
        EXPECT_EQ(connected.error(), c.want_error);
        EXPECT_EQ(shell.calls(), c.want_calls);
        EXPECT_EQ(read_text(file), c.want_file);
        EXPECT_EQ(state_url(), c.want_state);
    }
}

TEST_F(ConnectCommandsTest, ASaveFailureCarriesTheSystemsText) {
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "in-the-way");
    auto connected = connect(app, "main", "chat.example.com");
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error(), std::error_code(EISDIR, std::system_category()).message());
    EXPECT_EQ(state_url(), OLD_SERVER);
}

TEST_F(ConnectCommandsTest, CurrentServerAnswersTheLoadedServerAndTheBuildFlag) {
    auto answer = current_server(app);
    EXPECT_EQ(answer.url, OLD_SERVER);
    EXPECT_FALSE(answer.dev);

    config_record.dev_build = true;
    std::filesystem::remove(file);
    answer = current_server(app);
    EXPECT_EQ(answer.url, default_server()->url_text());
    EXPECT_TRUE(answer.dev);
    EXPECT_EQ(state_url(), OLD_SERVER);  // not read or changed
    EXPECT_THAT(shell.calls(), IsEmpty());
}

TEST_F(ConnectCommandsTest, CurrentServerMovesARetiredAddressInTheFile) {
    write_text(file, R"({"url":")" + retired_servers().front().url_text() + "\"}");
    EXPECT_EQ(current_server(app).url, default_server()->url_text());
    EXPECT_EQ(read_text(file), R"({"url":")" + default_server()->url_text() + "\"}");
}

TEST_F(ConnectCommandsTest, ChangeServerForgetsTheChoiceAndBringsTheConnectPageForward) {
    auto changed = change_server(app);
    ASSERT_TRUE(changed) << changed.error();

    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(state_url(), std::nullopt);
    EXPECT_THAT(shell.calls(), ElementsAre("set_badge none", "navigate_window main velmo-ui://app/index.html",
                                           "unminimize_window main", "show_window main", "focus_window main"));
    // The connect page is then pre-filled with the default server.
    EXPECT_EQ(current_server(app).url, default_server()->url_text());
}

TEST_F(ConnectCommandsTest, ChangeServerWithoutAMainWindowStillForgetsTheChoice) {
    shell.window_urls.clear();
    EXPECT_FALSE(change_server(app));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(state_url(), std::nullopt);
    EXPECT_THAT(shell.calls(), ElementsAre("set_badge none"));
}

TEST_F(ConnectCommandsTest, ChangeServerIgnoresEveryFailureButTheNavigation) {
    shell.failing = {"set_badge", "unminimize_window", "show_window", "focus_window"};
    facts.config_dir.reset();  // the file cannot be deleted
    ASSERT_TRUE(reset_server_choice(app));
    EXPECT_EQ(state_url(), std::nullopt);
    EXPECT_EQ(shell.calls().size(), 5u);

    shell.clear_calls();
    shell.failing = {"navigate_window"};
    facts.config_dir = config;
    state.server.set(normalize_server_url(OLD_SERVER).value());
    auto changed = change_server(app);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "navigate_window failed");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(state_url(), std::nullopt);
    EXPECT_THAT(shell.calls(), ElementsAre("set_badge none", "navigate_window main velmo-ui://app/index.html"));
}

TEST_F(ConnectCommandsTest, ShowMainWindowUnminimisesShowsAndFocusesInThisOrder) {
    show_main_window(app);
    EXPECT_THAT(shell.calls(), ElementsAre("unminimize_window main", "show_window main", "focus_window main"));

    shell.clear_calls();
    shell.window_urls.clear();
    show_main_window(app);
    EXPECT_THAT(shell.calls(), IsEmpty());
}

}  // namespace
}  // namespace velmo
