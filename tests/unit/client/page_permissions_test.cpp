/*
 * Checks the answer permission_answer gives to a page's request, which depends on the kinds asked
 * for, the address the request names, the page the main window shows and the list of granted
 * notification origins. Each test puts the shell and the shared state into one situation, then
 * hands a table of cases to expect(), which turns each row into a request and compares the
 * decision. The fixture sets one server and grants its origin notifications, but opens no window,
 * so a test that needs the server's page on show must create "main" first.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fake_shell.hpp"
#include "client/page_permissions.hpp"

namespace velmo {
namespace {

using K = PermissionKind;
using A = PermissionAnswer;

// The text must be an address that normalize_server_url accepts, because the result is unwrapped
// without a look at whether it failed.
ServerOrigin server(std::string_view text) { return normalize_server_url(text).value(); }

// The addresses are views, so a row must point at text that outlives the table, such as a literal
// or the constants below.
struct PermissionCase {
    std::vector<PermissionKind> kinds;
    std::string_view page_url;
    PermissionAnswer want;
    std::string_view named;  // the origin the prompt names
};

constexpr std::string_view CHAT = "https://chat.example.com/channels/me";
constexpr std::string_view LOCAL = "velmo-ui://app/index.html";

class PagePermissionsTest : public testing::AppTest {
protected:
    void SetUp() override {
        // The server and the granted origins are set apart because they decide different kinds:
        // devices go by the server and the page shown, notifications by the grants alone.
        state.servers = testing::one_server(server("https://chat.example.com"));
        state.web_notification_origins = {"https://chat.example.com"};
    }

    void expect(const std::vector<PermissionCase>& cases) {
        for (const auto& c : cases) {
            const auto decision = permission_answer(app, {c.kinds, std::string(c.page_url), ""});
            // The answer and the named origin are compared together, so an allow or deny that
            // names an origin fails as well.
            EXPECT_EQ(decision, (PermissionDecision{c.want, std::string(c.named)}))
                << c.page_url << " " << c.kinds.size() << " kinds, first " << static_cast<int>(c.kinds.front());
        }
    }
};

// The window shows the server's page: every kind, and the origins of notifications.
TEST_F(PagePermissionsTest, OnTheServersPage) {
    ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main", .url = std::string(CHAT)}));
    // With several kinds the strictest answer wins: microphone with camera stays allow, camera
    // with screen becomes ask_user, pointer_lock with location becomes deny. A request for no kind
    // is denied. Notification addresses are compared by origin, so CHAT.example.com:443 matches
    // (case and the default port do not count), while port 8443 or plain http does not.
    expect({
        {{K::camera}, CHAT, A::allow, ""},
        {{K::microphone}, CHAT, A::allow, ""},
        {{K::microphone, K::camera}, CHAT, A::allow, ""},
        // The screen is never shared without asking, not even with the server.
        {{K::screen}, CHAT, A::ask_user, "https://chat.example.com"},
        {{K::other_capture}, CHAT, A::ask_user, "https://chat.example.com"},
        {{K::camera, K::screen}, "https://chat.example.com/", A::ask_user, "https://chat.example.com"},
        {{K::device_info}, CHAT, A::allow, ""},
        {{K::pointer_lock}, CHAT, A::allow, ""},
        {{K::notifications}, CHAT, A::allow, ""},
        {{K::notifications}, "https://CHAT.example.com:443/x?y#z", A::allow, ""},
        {{K::notifications}, "https://chat.example.com", A::allow, ""},
        {{K::notifications}, "https://chat.example.com:8443/", A::deny, ""},
        {{K::notifications}, "http://chat.example.com/", A::deny, ""},
        {{K::notifications}, "https://elsewhere.example.org/", A::deny, ""},
        {{K::notifications}, "about:blank", A::deny, ""},
        {{K::notifications}, LOCAL, A::deny, ""},
        {{K::notifications}, "", A::deny, ""},
        {{K::location}, CHAT, A::deny, ""},
        {{K::clipboard_read}, CHAT, A::deny, ""},
        {{K::media_keys}, CHAT, A::deny, ""},
        {{K::storage_access}, CHAT, A::deny, ""},
        {{K::plugins}, CHAT, A::deny, ""},
        {{K::other}, CHAT, A::deny, ""},
        {{K::pointer_lock, K::location}, CHAT, A::deny, ""},
        {{}, CHAT, A::deny, ""},
    });
}

// What the view shows decides the devices, not the address the request names.
TEST_F(PagePermissionsTest, OffTheServersPage) {
    ASSERT_TRUE(shell.create_window(WindowOptions{.label = "main", .url = std::string(LOCAL)}));
    // Away from the server's page, camera and microphone drop from allow to ask_user, but
    // device_info drops to deny. Pointer lock and notifications are answered as before. For a web
    // address the prompt names the origin; for the local page it names the whole address.
    const std::vector<PermissionCase> elsewhere = {
        {{K::camera}, CHAT, A::ask_user, "https://chat.example.com"},
        {{K::microphone}, LOCAL, A::ask_user, LOCAL},
        {{K::device_info}, CHAT, A::deny, ""},
        {{K::pointer_lock}, LOCAL, A::allow, ""},
        {{K::notifications}, CHAT, A::allow, ""},
        {{K::notifications}, LOCAL, A::deny, ""},
    };
    expect(elsewhere);
    // Neither a blob address that contains the server's origin nor the server's host on another
    // port counts as the server's page.
    for (const auto* shown : {"blob:https://chat.example.com/0d3c", "https://chat.example.com:8443/"}) {
        ASSERT_TRUE(shell.navigate_window("main", shown));
        expect(elsewhere);
    }
    // The window is back on the chat page, but with no server set there is nothing for it to
    // match, so the devices still ask.
    ASSERT_TRUE(shell.navigate_window("main", std::string(CHAT)));
    state.servers = testing::one_server(std::nullopt);
    expect(elsewhere);
}

// With no window to look at, the answers are those for a window off the server's page, although
// the request names the server.
TEST_F(PagePermissionsTest, DevicesAskWhenThereIsNoMainWindow) {
    expect({
        {{K::camera}, CHAT, A::ask_user, "https://chat.example.com"},
        {{K::device_info}, CHAT, A::deny, ""},
    });
}

// The origins granted the web's notifications are the whole answer.
TEST_F(PagePermissionsTest, NotificationsFollowTheGrantedOrigins) {
    state.web_notification_origins = {"https://chat.example.com", "http://localhost:3000"};
    expect({
        {{K::notifications}, "http://localhost:3000/channels/me", A::allow, ""},
        {{K::notifications}, CHAT, A::allow, ""},
    });
    // The server is still chat.example.com, yet its notifications are now denied: being the server
    // grants none.
    state.web_notification_origins = {"http://localhost:3000"};
    expect({
        {{K::notifications}, "http://localhost:3000/channels/me", A::allow, ""},
        {{K::notifications}, CHAT, A::deny, ""},
    });
    state.web_notification_origins.clear();
    expect({{{K::notifications}, "http://localhost:3000/", A::deny, ""}});
}

}  // namespace
}  // namespace velmo
