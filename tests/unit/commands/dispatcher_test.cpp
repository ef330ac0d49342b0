#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "commands/privacy_settings.hpp"
#include "app_fixture.hpp"
#include "fake_shell.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DispatcherTest : public testing::AppTest {
protected:
    std::optional<Reply> call(std::string command, const char* args) {
        return dispatch(app, Call{std::move(command), nlohmann::json::parse(args), "main", "https://chat.example.com/"});
    }
};

TEST_F(DispatcherTest, TheTableHasTheSixteenCommandsWithTheirPermissions) {
    std::vector<std::string> names;
    for (const auto& entry : command_table()) names.emplace_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("app_version", "begin_browser_login", "cancel_connect", "change_server", "connect",
                                   "current_server", "install_update", "notify", "open_privacy_settings",
                                   "reload_server", "retry_server", "set_badge", "startup_status",
                                   "stopped_server", "unreachable_server", "update_status"));
    EXPECT_EQ(permission_for_command("open_privacy_settings"), "allow-open-privacy-settings");
    EXPECT_EQ(command_refusal("set_badge"), "deny-set-badge");
    for (const char* unknown : {"App_version", "app-version", "app_version ", "", "allow-app-version"}) {
        EXPECT_FALSE(permission_for_command(unknown)) << unknown;
        EXPECT_FALSE(call(unknown, "{}")) << unknown;
    }
}

TEST_F(DispatcherTest, AppVersionResolvesWithTheBareConfiguredVersion) {
    auto reply = call("app_version", R"({"ignored":1})");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->value.dump(), R"("0.3.6")");
}

TEST_F(DispatcherTest, RecordsKeepTheirMemberOrder) {
    state.startup.status = StartupStatus{"downloading", "0.4.0", 10, std::nullopt};
    auto startup = call("startup_status", "{}");
    ASSERT_TRUE(startup && startup->ok);
    EXPECT_EQ(startup->value.dump(), R"({"phase":"downloading","version":"0.4.0","downloaded":10,"total":null})");

    auto update = call("update_status", "{}");
    ASSERT_TRUE(update && update->ok);
    EXPECT_EQ(update->value.dump(), R"({"version":null})");
}

struct RejectedCall {
    const char* command;
    const char* args;
    const char* text;
};

TEST_F(DispatcherTest, BadArgumentsRejectBeforeTheBodyRuns) {
    const RejectedCall cases[] = {
        {"set_badge", R"({"count":2.5})",
         "invalid args `count` for command `set_badge`: invalid value: floating point `2.5`, expected an integer from 0 to 4294967295"},
        {"set_badge", R"({"count":-1})",
         "invalid args `count` for command `set_badge`: invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
        {"set_badge", R"({"count":4294967296})",
         "invalid args `count` for command `set_badge`: invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"},
        {"set_badge", R"({"count":1,"overlay":[300]})",
         "invalid args `overlay` for command `set_badge`: invalid value: integer `300` at index 0, expected an integer from 0 to 255"},
        {"connect", R"({"URL":"https://a.example.com"})",
         "invalid args `url` for command `connect`: command connect missing required key url"},
        {"notify", R"({"body":"b"})", "invalid args `title` for command `notify`: command notify missing required key title"},
        {"notify", R"({"title":"t","body":"b","image":"x"})",
         "invalid args `image` for command `notify`: invalid type: a string, expected null or an array of bytes"},
        {"open_privacy_settings", R"({"kind":null})",
         "invalid args `kind` for command `open_privacy_settings`: invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        auto reply = call(c.command, c.args);
        ASSERT_TRUE(reply) << c.command;
        EXPECT_FALSE(reply->ok) << c.args;
        EXPECT_EQ(reply->value, c.text) << c.args;
    }
    EXPECT_THAT(shell.calls(), IsEmpty());
}

TEST_F(DispatcherTest, PrivacySettingsComparesKindExactly) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"camera", "camera"}, {"screen", "screen"}, {"Camera", "microphone"},
        {"camera ", "microphone"}, {"", "microphone"}, {"microphone", "microphone"},
    };
    for (const auto& [kind, pane] : cases) {
        shell.clear_calls();
        auto reply = call("open_privacy_settings", nlohmann::json{{"kind", kind}, {"tag", 1}}.dump().c_str());
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->ok) << kind;
        EXPECT_TRUE(reply->value.is_null());
        EXPECT_THAT(shell.calls(), ElementsAre("open_privacy_settings " + std::string(pane))) << kind;
    }
}

TEST_F(DispatcherTest, PrivacySettingsRejectsWithTheDesktopsText) {
    shell.failing.insert("open_privacy_settings");
    auto reply = call("open_privacy_settings", R"({"kind":"screen"})");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, "open_privacy_settings failed");
}

}  // namespace
}  // namespace velmo
