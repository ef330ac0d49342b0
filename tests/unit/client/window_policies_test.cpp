/*
 * Checks navigation_policy, which decides whether an address may load in a window and, as a side
 * effect, may pass it to the shell's open_url. Tests set the server in state.servers, send
 * requests, and look at the returned decision, the recorded calls or both. The two results are
 * separate: a refused address goes out only if it is a web or mail address, the request carries a
 * user gesture and the limit on openings is not used up.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fake_shell.hpp"
#include "client/window_policies.hpp"

namespace velmo {
namespace {

using testing::FakeShell;

// Only for addresses normalize_server_url accepts, since a failed result is not handled here.
ServerOrigin server(std::string_view text) { return normalize_server_url(text).value(); }

// The opened text can differ from the address, as when a mail link loses one of its fields on the
// way out.
struct NavigationCase {
    std::string_view address;
    NavigationDecision want;
    std::string_view opened;  // what the browser or mail program receives; empty: nothing
};

class WindowPoliciesTest : public testing::AppTest {};

TEST_F(WindowPoliciesTest, NavigationKeepsTheWindowOnLocalPagesAndTheServer) {
    state.servers = testing::one_server(server("https://chat.example.com"));
    // A page belongs to the server when scheme, host and port all match: CHAT.example.com:443
    // does, because 443 is the default for https, while port 8443 and plain http are refused and
    // go to the browser. Addresses such as file:, javascript: and velmo: are refused and go
    // nowhere. The mail link with two fields loses Attach, which names a local file, and keeps its
    // subject.
    const NavigationCase cases[] = {
        {"velmo-ui://app:8080/index.html", NavigationDecision::refuse, ""},
        {"velmo-ui://other/index.html", NavigationDecision::refuse, ""},
        {"about:blank", NavigationDecision::allow, ""},
        {"data:text/html,hi", NavigationDecision::allow, ""},
        {"blob:https://chat.example.com/1234", NavigationDecision::allow, ""},
        {"https://chat.example.com/channels/me", NavigationDecision::allow, ""},
        {"https://CHAT.example.com:443/x?y#z", NavigationDecision::allow, ""},
        {"https://chat.example.com:8443/", NavigationDecision::refuse, "https://chat.example.com:8443/"},
        {"http://chat.example.com/", NavigationDecision::refuse, "http://chat.example.com/"},
        {"https://elsewhere.example.org/a", NavigationDecision::refuse, "https://elsewhere.example.org/a"},
        {"mailto:someone@example.com", NavigationDecision::refuse, "mailto:someone@example.com"},
        {"mailto:someone@example.com?Attach=/etc/passwd&subject=hi", NavigationDecision::refuse,
         "mailto:someone@example.com?subject=hi"},
        {"file:///etc/passwd", NavigationDecision::refuse, ""},
        {"velmo://auth?code=1&state=2", NavigationDecision::refuse, ""},
        {"javascript:alert(1)", NavigationDecision::refuse, ""},
        {"not a url", NavigationDecision::refuse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Without this, openings from earlier rows would count towards the present one.
        shell.clear_calls();
        // The gesture is set for every row, because without it nothing would be opened and the
        // last column could not be checked.
        EXPECT_EQ(navigation_policy(app, {.url = std::string(c.address), .user_gesture = true}), c.want);
        auto opened = shell.calls_starting("open_url");
        // The whole list is compared, so opening the right address twice fails too.
        if (c.opened.empty())
            EXPECT_TRUE(opened.empty());
        else
            EXPECT_EQ(opened, std::vector<std::string>{"open_url " + std::string(c.opened)});
    }
}

TEST_F(WindowPoliciesTest, InternationalServerNamesCompareInTheirAsciiForm) {
    state.servers = testing::one_server(server("https://bücher.example"));
    // The host "bücher" is xn--bcher-kva in ASCII, and "BÜCHER" is lowered before it is converted,
    // so both spellings match the server. No gesture is given, as staying on the server needs
    // none.
    EXPECT_EQ(navigation_policy(app, {.url = "https://xn--bcher-kva.example/channels/me"}), NavigationDecision::allow);
    EXPECT_EQ(navigation_policy(app, {.url = "https://BÜCHER.example/"}), NavigationDecision::allow);
}

TEST_F(WindowPoliciesTest, DefaultPortsAreFilledInForPlainHttp) {
    state.servers = testing::one_server(server("http://localhost"));
    EXPECT_EQ(navigation_policy(app, {.url = "http://localhost:80/x"}), NavigationDecision::allow);
    EXPECT_EQ(navigation_policy(app, {.url = "http://localhost:3000/x"}), NavigationDecision::refuse);
}

TEST_F(WindowPoliciesTest, WithoutAServerOnlyLocalPagesStay) {
    // The request must say by_client, since a built-in page is refused to anyone else, with or
    // without a server.
    EXPECT_EQ(navigation_policy(app, {.url = "velmo-ui://app/index.html", .by_client = true}), NavigationDecision::allow);
    EXPECT_EQ(navigation_policy(app, {.url = "https://chat.example.com/channels/me", .user_gesture = true}),
              NavigationDecision::refuse);
    // One entry in the whole list also shows that the local page before it opened nothing.
    EXPECT_EQ(shell.calls_starting("open_url"),
              std::vector<std::string>{"open_url https://chat.example.com/channels/me"});
}

TEST_F(WindowPoliciesTest, NewWindowsNeverOpenButWebAndMailAddressesGoToTheBrowser) {
    state.servers = testing::one_server(server("https://chat.example.com"));
    // The first address is the server's own. In the same window it would stay; as a new window it
    // goes to the browser like the others.
    for (std::string_view address : {"https://chat.example.com/file", "http://example.org/", "mailto:a@b.c"}) {
        shell.clear_calls();
        navigation_policy(app, {.url = std::string(address), .new_window = true, .user_gesture = true});
        EXPECT_EQ(shell.calls_starting("open_url").size(), 1u) << address;
    }
    // about:blank and data: addresses may load in place, but asked for as a new window they lead
    // to nothing.
    for (std::string_view address : {"file:///tmp/x", "velmo://auth", "about:blank", "data:,x", ""}) {
        shell.clear_calls();
        navigation_policy(app, {.url = std::string(address), .new_window = true, .user_gesture = true});
        // All calls are checked here, not just open_url, so creating a window would fail the test
        // as well.
        EXPECT_TRUE(shell.calls().empty()) << address;
    }
}

// Only the client takes a window to a built-in page; a page that does (a link, history.back()
// to the connect page) is refused, so it never gets the built-in pages' commands.
TEST_F(WindowPoliciesTest, OnlyTheClientNavigatesToTheBuiltInPages) {
    state.servers = testing::one_server(server("https://chat.example.com"));
    // The gesture is set in both rounds, so a user's click does not make up for a request that did
    // not come from the client.
    for (const bool by_client : {true, false}) {
        for (const char* page : {"velmo-ui://app/index.html", "velmo-ui://app/unreachable.html"}) {
            EXPECT_EQ(navigation_policy(app, {.url = page, .user_gesture = true, .by_client = by_client}),
                      by_client ? NavigationDecision::allow : NavigationDecision::refuse)
                << page << " " << by_client;
        }
    }
    // The refused built-in pages are not passed to the browser either, despite the gesture.
    EXPECT_TRUE(shell.calls().empty());
}

// What a script asks by itself (a frame of another origin rendering, location = … or
// window.open in a loop) is refused without opening anything; the decision stays the same.
TEST_F(WindowPoliciesTest, NothingLeavesForTheBrowserWithoutTheUser) {
    state.servers = testing::one_server(server("https://chat.example.com"));
    // None of these sets user_gesture, which is false unless given. With it, each of them would
    // reach open_url.
    const NavigationRequest requests[] = {
        {.url = "https://elsewhere.example.org/a"},
        {.url = "mailto:someone@example.com"},
        {.url = "https://elsewhere.example.org/b", .new_window = true},
    };
    for (const auto& request : requests) {
        EXPECT_EQ(navigation_policy(app, request), NavigationDecision::refuse) << request.url;
    }
    // The server's own page still loads without a gesture: the missing gesture holds back the
    // opening and does not change the decision.
    EXPECT_EQ(navigation_policy(app, {.url = "https://chat.example.com/channels/me"}), NavigationDecision::allow);
    EXPECT_TRUE(shell.calls_starting("open_url").empty());
}

// Even with the user's clicks, a handful of addresses reach the browser at once.
TEST_F(WindowPoliciesTest, TwentyRequestsOpenOnlyAFew) {
    state.servers = testing::one_server(server("https://chat.example.com"));
    // Each address is different, so it is the number of openings that is limited, not repeats of
    // one address. The count of 20 must stay above OPENINGS_AT_ONCE, or no request would go over
    // the limit.
    for (int i = 0; i < 20; ++i) {
        navigation_policy(app, {.url = "https://elsewhere.example.org/" + std::to_string(i), .new_window = true,
                                .user_gesture = true});
    }
    EXPECT_EQ(shell.calls_starting("open_url").size(), static_cast<std::size_t>(OPENINGS_AT_ONCE));
}

}  // namespace
}  // namespace velmo
