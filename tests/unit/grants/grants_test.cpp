/*
 * Checks which commands a page may call, given the window it is in and its address, and whether an
 * engine's origin belongs to an address. The grant tests build a registry from the built-in
 * capabilities and the command table's permissions, add server capabilities where needed, and then
 * ask allows for tables of window, address and permission. Refused rows matter as much as allowed
 * ones, since a grant that reaches too far would pass a test of allowed rows alone. Each test owns
 * its registry, so a capability added in one is not seen in another.
 */
#include <gtest/gtest.h>

#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "grants/document_origin.hpp"
#include "grants/grants.hpp"
#include "shell/local_pages.hpp"

namespace velmo {
namespace {

constexpr const char* CONNECT_PAGE = "velmo-ui://app/index.html";
constexpr const char* LAUNCH_PAGE = "velmo-ui://app/updater.html";

Capability server_capability() {
    return Capability{
        .identifier = "server-http---localhost-3000",
        .windows = {"main"},
        .remote_patterns = {"http://localhost:3000", "http://localhost:3000/*"},
        .local = true,
        .permissions = {"allow-notify", "allow-set-badge", "allow-app-version", std::string(PERMISSION_CLOSE)},
    };
}

// One question to the registry and its expected answer. The permission is a view, so it must refer
// to text that outlives the table; the rows use literals and constants.
struct GrantCase {
    const char* window;
    const char* url;
    std::string_view permission;
    bool allowed;
};

// Permissions belong to a page in a window, not to the local origin as a whole. The updater page
// may be dragged and may ask whether it is maximized, yet it may not close or minimize its window.
// The query and fragment play no part in finding the page, so index.html?x#y keeps the connect
// page's grant. A port, another host or another scheme makes the address foreign, and an address
// inside a blob: address does not count as the page.
TEST(GrantsTest, BuiltInPagesHaveTheirOwnGrantsOnly) {
    GrantRegistry grants(built_in_capabilities(), command_permissions());
    const GrantCase cases[] = {
        {"main", CONNECT_PAGE, "allow-connect", true},
        {"main", CONNECT_PAGE, "allow-current-server", true},
        {"main", "velmo-ui://app/index.html?x#y", "allow-connect", true},
        // The connect page's grant is the connect page's alone.
        {"main", "velmo-ui://app/anything", "allow-connect", false},
        {"main", "velmo-ui://app/unreachable.html", "allow-connect", false},
        {"main", CONNECT_PAGE, "allow-notify", false},
        {"main", CONNECT_PAGE, "allow-startup-status", false},
        {"updater", LAUNCH_PAGE, "allow-startup-status", true},
        {"updater", LAUNCH_PAGE, "allow-connect", false},
        {"updater", LAUNCH_PAGE, "allow-app-version", false},
        {"main", CONNECT_PAGE, PERMISSION_CLOSE, true},
        {"main", CONNECT_PAGE, PERMISSION_MINIMIZE, true},
        {"main", CONNECT_PAGE, PERMISSION_TOGGLE_MAXIMIZE, true},
        {"updater", LAUNCH_PAGE, PERMISSION_CLOSE, false},
        {"updater", LAUNCH_PAGE, PERMISSION_MINIMIZE, false},
        {"updater", LAUNCH_PAGE, PERMISSION_TOGGLE_MAXIMIZE, false},
        {"main", CONNECT_PAGE, PERMISSION_START_DRAGGING, true},
        {"updater", LAUNCH_PAGE, PERMISSION_START_DRAGGING, true},
        {"main", CONNECT_PAGE, PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG, true},
        {"updater", LAUNCH_PAGE, PERMISSION_TOGGLE_MAXIMIZE_BY_DRAG, true},
        {"updater", LAUNCH_PAGE, PERMISSION_IS_MAXIMIZED, true},
        // Only the local origin, only the two windows.
        {"other", CONNECT_PAGE, PERMISSION_START_DRAGGING, false},
        {"main", "velmo-ui://other/index.html", "allow-connect", false},
        {"main", "velmo-ui://app:1/index.html", "allow-connect", false},
        {"main", "velmo://app/index.html", "allow-connect", false},
        {"main", "https://app/index.html", "allow-connect", false},
        {"main", "http://localhost:3000/", "allow-connect", false},
        {"main", "about:blank", "allow-connect", false},
        {"main", "data:text/html,hi", "allow-connect", false},
        {"main", "blob:velmo-ui://app/5f6a", "allow-connect", false},
        {"main", "", "allow-connect", false},
    };
    // One check serves all rows, so the message prints window, address and permission to tell
    // which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(grants.allows(c.window, c.url, c.permission), c.allowed) << c.window << " " << c.url << " " << c.permission;
    }
}

TEST(GrantsTest, AServerCapabilityCoversItsOriginInMainAndTheLocalPages) {
    GrantRegistry grants(built_in_capabilities(), command_permissions());
    ASSERT_TRUE(grants.add(server_capability()));
    const GrantCase cases[] = {
        {"main", "http://localhost:3000/", "allow-notify", true},
        {"main", "http://localhost:3000", "allow-notify", true},
        {"main", "http://localhost:3000/channels/me", "allow-set-badge", true},
        {"main", "http://localhost:3000/?q=1#frag", "allow-set-badge", true},
        {"main", "HTTP://LOCALHOST:3000/a", "allow-set-badge", true},
        {"main", CONNECT_PAGE, "allow-notify", true},
        {"main", "http://localhost:3000/", "allow-connect", false},
        {"main", "http://localhost:3000/", "allow-current-server", false},
        {"main", "http://localhost:3000/", "allow-startup-status", false},
        {"updater", "http://localhost:3000/", "allow-notify", false},
        {"updater", LAUNCH_PAGE, "allow-notify", false},
        {"main", "http://localhost:30000/", "allow-notify", false},
        {"main", "http://localhost:300/", "allow-notify", false},
        {"main", "https://localhost:3000/", "allow-notify", false},
        {"main", "http://localhost.evil.example:3000/", "allow-notify", false},
        {"main", "http://user@localhost:3000/", "allow-notify", false},
        {"main", "http://127.0.0.1:3000/", "allow-notify", false},
        {"main", "blob:http://localhost:3000/5f6a", "allow-notify", false},
        {"main", "about:blank", "allow-notify", false},
        {"main", "about:srcdoc", "allow-notify", false},
        {"main", "data:text/html,http://localhost:3000/", "allow-notify", false},
        {"main", "http://localhost:3000/", PERMISSION_CLOSE, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grants.allows(c.window, c.url, c.permission), c.allowed) << c.window << " " << c.url << " " << c.permission;
    }
}

TEST(GrantsTest, ThePageForAnUnreachableServerHasItsThreeCommandsAndNothingElse) {
    GrantRegistry grants(built_in_capabilities(), command_permissions());
    // The server's grant covers the connect page too; it must not reach this page.
    auto server = server_capability();
    // Limits the local half of the grant to the connect page. The table below then expects
    // allow-notify on index.html and refuses it on unreachable.html, in the same window and with
    // the same registry.
    server.local_pages = {"index.html"};
    ASSERT_TRUE(grants.add(server));
    constexpr const char* PAGE = "velmo-ui://app/unreachable.html";
    const GrantCase cases[] = {
        {"main", PAGE, "allow-unreachable-server", true},
        {"main", PAGE, "allow-retry-server", true},
        {"main", PAGE, "allow-change-server", true},
        {"main", PAGE, "allow-connect", false},
        {"main", PAGE, "allow-current-server", false},
        {"main", PAGE, "allow-cancel-connect", false},
        {"main", PAGE, "allow-notify", false},
        {"main", PAGE, "allow-begin-browser-login", false},
        {"main", PAGE, "allow-install-update", false},
        {"main", PAGE, PERMISSION_CLOSE, false},
        {"main", PAGE, PERMISSION_START_DRAGGING, false},
        {"main", PAGE, PERMISSION_IS_MAXIMIZED, false},
        {"updater", PAGE, "allow-retry-server", false},
        // The connect page's way back to the server loads it as "Try again" does.
        {"main", CONNECT_PAGE, "allow-retry-server", true},
        {"main", CONNECT_PAGE, "allow-cancel-connect", true},
        {"main", CONNECT_PAGE, "allow-unreachable-server", false},
        {"main", CONNECT_PAGE, "allow-notify", true},
        {"main", "http://localhost:3000/", "allow-retry-server", false},
        {"main", "http://localhost:3000/", "allow-unreachable-server", false},
    };
    // The server's own pages are asked too: they hold neither allow-retry-server nor
    // allow-unreachable-server, as those come from the built-in grants for local pages.
    for (const auto& c : cases) {
        EXPECT_EQ(grants.allows(c.window, c.url, c.permission), c.allowed) << c.window << " " << c.url << " " << c.permission;
    }
}

TEST(GrantsTest, PatternsWithoutAWildcardCoverOnlyTheirOwnAddress) {
    EXPECT_TRUE(pattern_covers("http://localhost:3000", "http://localhost:3000/"));
    EXPECT_FALSE(pattern_covers("http://localhost:3000", "http://localhost:3000/channels/me"));
    EXPECT_TRUE(pattern_covers("http://localhost:3000/*", "http://localhost:3000/channels/me"));
    EXPECT_TRUE(pattern_covers("https://[::1]:8443/*", "https://[::1]:8443/x"));
    // The two hosts are one name in its ASCII and Unicode spellings. They match only when both are
    // brought to the same form before they are compared.
    EXPECT_TRUE(pattern_covers("https://xn--bcher-kva.example", "https://bücher.example/"));
    // Equal text is not enough: what does not parse as an address is covered by nothing, not even
    // by itself.
    EXPECT_FALSE(pattern_covers("not a url", "not a url"));
}

TEST(GrantsTest, OnlyTheClientsOwnOriginIsABuiltInPage) {
    const struct {
        std::string_view address;
        bool local;
    } cases[] = {
        {CONNECT_PAGE, true},
        {"velmo-ui://app", true},
        {"velmo-ui://app?x=1", true},
        {"velmo-ui://app.evil/index.html", false},
        {"velmo-ui://apps/index.html", false},
        {"velmo-ui://app:8080/index.html", false},
        {"velmo-ui://user@app/index.html", false},
        {"https://app/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_local_page(c.address), c.local) << c.address;
}

// Goes through one registry step by step, so the order matters: later checks rely on what was
// added or refused before them.
TEST(GrantsTest, AddingNeverRemovesAndRefusesUnknownPermissions) {
    GrantRegistry grants(built_in_capabilities(), command_permissions());
    ASSERT_TRUE(grants.add(server_capability()));
    // A repeated identifier must not be an error, or connecting again to a known server would
    // fail.
    ASSERT_TRUE(grants.add(server_capability()));  // the same server connected again

    Capability other = server_capability();
    other.identifier = "server-https---other-example";
    other.remote_patterns = {"https://other.example", "https://other.example/*"};
    ASSERT_TRUE(grants.add(other));
    // The first server, the second and the built-in page are all asked after the second add, which
    // shows that it displaced neither of the others.
    EXPECT_TRUE(grants.allows("main", "http://localhost:3000/", "allow-notify"));
    EXPECT_TRUE(grants.allows("main", "https://other.example/x", "allow-notify"));
    EXPECT_TRUE(grants.allows("main", CONNECT_PAGE, "allow-connect"));

    Capability bad = server_capability();
    bad.identifier = "bad";
    bad.remote_patterns = {"https://bad.example"};
    // One known and one unknown permission. The capability is refused as a whole, so even
    // allow-notify, which is valid, must not be granted for bad.example afterwards.
    bad.permissions = {"allow-notify", "allow-launch-rockets"};
    auto added = grants.add(bad);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), "Permission allow-launch-rockets not found");
    EXPECT_FALSE(grants.allows("main", "https://bad.example/", "allow-notify"));

    // The permissions are now all known, which leaves the pattern "::" as the only reason for the
    // refusal.
    bad.permissions = {"allow-notify"};
    bad.remote_patterns = {"::"};
    EXPECT_FALSE(grants.add(bad));

    Capability refusal = bad;
    refusal.remote_patterns = {"https://bad.example"};
    // A deny permission is a known name, so the capability is accepted, but it does not grant the
    // command. The second permission shows that the rest of the capability took effect for the
    // same address.
    refusal.permissions = {"deny-notify", std::string(PERMISSION_IS_MAXIMIZED)};
    EXPECT_TRUE(grants.add(refusal));
    EXPECT_FALSE(grants.allows("main", "https://bad.example/", "allow-notify"));
    EXPECT_TRUE(grants.allows("main", "https://bad.example/", PERMISSION_IS_MAXIMIZED));
}

// Withdrawing goes by identifier. The two servers share window and permissions and differ in
// identifier and patterns, so a withdrawal that matched on anything broader would take the first
// server's grant too.
TEST(GrantsTest, WithdrawingTakesBackOnlyTheNamedAddedCapability) {
    GrantRegistry grants(built_in_capabilities(), command_permissions());
    Capability other = server_capability();
    other.identifier = "server-https---other-example";
    other.remote_patterns = {"https://other.example", "https://other.example/*"};
    ASSERT_TRUE(grants.add(server_capability()));
    ASSERT_TRUE(grants.add(other));
    grants.withdraw(other.identifier);
    EXPECT_FALSE(grants.allows("main", "https://other.example/x", "allow-notify"));
    EXPECT_TRUE(grants.allows("main", "http://localhost:3000/", "allow-notify"));
    // The built-in pages' grants cannot be withdrawn.
    for (const auto& capability : built_in_capabilities()) grants.withdraw(capability.identifier);
    // Asked after every built-in identifier was passed to withdraw: the call has no effect on
    // them, and the connect page keeps working.
    EXPECT_TRUE(grants.allows("main", CONNECT_PAGE, "allow-connect"));
}

TEST(DocumentOriginTest, TheEnginesOriginMustBeTheAddressesOwn) {
    struct Case {
        const char* address;
        const char* engine_origin;
        bool matches;
    };
    const Case cases[] = {
        {"http://localhost:3000/channels/me", "http://localhost:3000", true},
        {"http://localhost:80/x", "http://localhost", true},
        {"https://chat.example/x?y#z", "https://chat.example", true},
        {"https://chat.example:443/", "https://chat.example", true},
        {"https://chat.example:8443/", "https://chat.example:8443", true},
        {"http://[::1]:3000/", "http://[::1]:3000", true},
        {CONNECT_PAGE, "velmo-ui://app", true},
        {LAUNCH_PAGE, "velmo-ui://app", true},
        // Sandboxed documents: an opaque origin whatever the address.
        {"http://localhost:3000/channels/me", "null", false},
        {CONNECT_PAGE, "null", false},
        // An origin that is not the address's.
        {"http://localhost:3000/", "http://localhost:3001", false},
        {"http://localhost:3000/", "https://localhost:3000", false},
        {"http://localhost:3000/", "http://127.0.0.1:3000", false},
        {"http://localhost:3000/", "http://localhost:3000/", false},
        {"http://localhost:3000/", "", false},
        {CONNECT_PAGE, "http://localhost:3000", false},
        {"velmo-ui://other/index.html", "velmo-ui://other", false},
        // Addresses whose origin is opaque by their scheme never match, not even "null".
        {"about:blank", "null", false},
        {"about:blank", "http://localhost:3000", false},
        {"data:text/html,x", "null", false},
        {"blob:http://localhost:3000/1234", "http://localhost:3000", false},
        {"file:///etc/passwd", "file://", false},
        {"", "null", false},
        {"not an address", "null", false},
    };
    // The message names both the address and the engine's origin, as several rows share the same
    // address and differ only in the origin.
    for (const auto& c : cases) {
        EXPECT_EQ(origin_matches_address(c.address, c.engine_origin), c.matches)
            << c.address << " with " << c.engine_origin;
    }
}

}  // namespace
}  // namespace velmo
