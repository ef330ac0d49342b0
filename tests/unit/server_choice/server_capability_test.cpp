#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "grants/window_permissions.hpp"
#include "server_choice/server_capability.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;

ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

TEST(ServerCapabilityTest, TheIdentifierTurnsEveryOtherCharacterIntoOneDash) {
    struct Case {
        std::string_view name, address, want;
    };
    const Case cases[] = {
        {"loopback with a port", "http://localhost:3000", "server-http---localhost-3000"},
        {"https on the default port", "https://chat.example.com", "server-https---chat-example-com"},
        {"default port written out", "https://chat.example.com:443/x", "server-https---chat-example-com"},
        {"other port", "https://chat.example.com:8443", "server-https---chat-example-com-8443"},
        {"IPv6 loopback", "http://[::1]:8065", "server-http------1--8065"},
        {"IPv4 loopback", "http://127.0.0.1", "server-http---127-0-0-1"},
        {"hyphens and upper case", "https://My-Chat.Example.com", "server-https---my-chat-example-com"},
        {"international host", "https://bücher.example", "server-https---xn--bcher-kva-example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server_capability_identifier(origin(c.address)), c.want);
    }
}

TEST(ServerCapabilityTest, TheCapabilityCoversTheOriginInTheMainWindowWithTheFourteenPermissions) {
    auto capability = server_capability(origin("https://chat.example.com:8443/channels/me"), command_table());
    EXPECT_EQ(capability.identifier, "server-https---chat-example-com-8443");
    EXPECT_THAT(capability.windows, ElementsAre("main"));
    EXPECT_THAT(capability.remote_patterns,
                ElementsAre("https://chat.example.com:8443", "https://chat.example.com:8443/*"));
    EXPECT_TRUE(capability.local);
    EXPECT_THAT(capability.permissions,
                ElementsAre("allow-notify", "allow-set-badge", "allow-open-privacy-settings",
                            PERMISSION_START_DRAGGING, PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG, PERMISSION_MINIMIZE,
                            PERMISSION_TOGGLE_MAXIMIZE, PERMISSION_IS_MAXIMIZED, PERMISSION_CLOSE,
                            "allow-change-server", "allow-update-status", "allow-install-update",
                            "allow-app-version", "allow-begin-browser-login"));
}

class RegisterServerCapabilityTest : public testing::AppTest {};

TEST_F(RegisterServerCapabilityTest, RegisteringAddsItToTheGrantsAndPassesOnTheirError) {
    ASSERT_TRUE(register_server_capability(app, origin("http://localhost:3000")));
    ASSERT_TRUE(register_server_capability(app, origin("http://localhost:3000")));
    EXPECT_TRUE(grants.allows("main", "http://localhost:3000/channels/me", "allow-set-badge"));
    EXPECT_FALSE(grants.allows("main", "http://localhost:3000/channels/me", "allow-connect"));
    EXPECT_TRUE(shell.calls().empty());
    // The server's own origin, and only it, may use the web's notifications.
    EXPECT_EQ(state.web_notification_origins, std::vector<std::string>{"http://localhost:3000"});

    GrantRegistry refusing(built_in_capabilities(), {});
    App refused{shell, shell, facts, app_config(), state, refusing, command_table(), updates, saved};
    auto failed = register_server_capability(refused, origin("https://chat.example.com"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Permission allow-notify not found");
    EXPECT_EQ(state.web_notification_origins, std::vector<std::string>{"http://localhost:3000"});
}

}  // namespace
}  // namespace velmo
