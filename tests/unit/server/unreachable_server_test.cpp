#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "commands/dispatcher.hpp"
#include "client/app_events.hpp"
#include "server/unreachable_server.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* SERVER = "https://chat.example.com/";
constexpr const char* LANDING = "https://chat.example.com/channels/me";
constexpr const char* PAGE_NAVIGATION = "navigate_window main velmo-ui://app/unreachable.html";

class UnreachableServerTest : public testing::AppTest {
protected:
    UnreachableServerTest() {
        state.server.set(normalize_server_url(SERVER).value());
        shell.window_urls["main"] = LANDING;
    }

    AppEvents events{app, facts};
};

TEST_F(UnreachableServerTest, AFailedLoadOfTheServerShowsThePageThatNamesServerAndReason) {
    struct Case {
        LoadFailure failure;
        std::string_view reason;
    };
    const Case cases[] = {
        {LoadFailure::name_not_resolved, NAME_NOT_RESOLVED_TEXT},
        {LoadFailure::refused, REFUSED_TEXT},
        {LoadFailure::timed_out, TIMED_OUT_TEXT},
        {LoadFailure::tls, TLS_TEXT},
        {LoadFailure::not_tls, NOT_TLS_TEXT},
        {LoadFailure::restricted_port, RESTRICTED_PORT_TEXT},
        {LoadFailure::network, NETWORK_TEXT},
        {LoadFailure::other, OTHER_FAILURE_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        shell.clear_calls();
        ASSERT_TRUE(events.page_load_failed(LANDING, c.failure));
        EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(PAGE_NAVIGATION));
        const auto failure = unreachable_server(app);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->server, "https://chat.example.com");
        EXPECT_EQ(failure->reason, c.reason);
    }
}

TEST_F(UnreachableServerTest, OnlyLoadsOfTheConnectedServerLeadToThePage) {
    for (const char* address : {"https://other.example.com/", "https://chat.example.com:8443/", "http://chat.example.com/",
                                "velmo-ui://app/index.html", "about:blank", "not an address"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(events.page_load_failed(address, LoadFailure::refused));
    }
    state.server.set(std::nullopt);
    EXPECT_FALSE(events.page_load_failed(LANDING, LoadFailure::refused));
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty());
    EXPECT_FALSE(unreachable_server(app));
    EXPECT_FALSE(state.startup.main_loaded.is_raised());
}

TEST_F(UnreachableServerTest, ThePageCountsAsTheLoadTheStartUpHandOverWaitsFor) {
    ASSERT_FALSE(state.startup.main_loaded.is_raised());
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::name_not_resolved));
    EXPECT_TRUE(state.startup.main_loaded.is_raised());
}

TEST_F(UnreachableServerTest, TryAgainLoadsTheFailedAddressOnceAndNothingRepeatsItself) {
    const std::string sign_in = "https://chat.example.com/desktop-auth?code=abcdefghijklmnop&state=x";
    ASSERT_TRUE(events.page_load_failed(sign_in, LoadFailure::refused));
    shell.clear_calls();
    ASSERT_TRUE(retry_server(app));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main " + sign_in));
    EXPECT_THAT(shell.queued_tasks, IsEmpty());
    EXPECT_THAT(shell.delayed_tasks, IsEmpty());
}

// The page tells a press of "Try again" that ended on it once more from a first failure.
TEST_F(UnreachableServerTest, ThePageCountsTheTriesThatFailedAgain) {
    const auto repeats = [&] { return unreachable_server(app)->repeats; };
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::refused));
    EXPECT_EQ(repeats(), 0u);
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::refused));
    EXPECT_EQ(repeats(), 0u) << "a failure without a try is no repeat";
    for (unsigned want : {1u, 2u}) {
        ASSERT_TRUE(retry_server(app));
        ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::timed_out));
        EXPECT_EQ(repeats(), want);
    }
    state.server.set(normalize_server_url("https://new.example.com").value());
    ASSERT_TRUE(retry_server(app));
    ASSERT_TRUE(events.page_load_failed("https://new.example.com/channels/me", LoadFailure::refused));
    EXPECT_EQ(repeats(), 0u) << "another server starts afresh";
}

TEST_F(UnreachableServerTest, AfterTheServerChangedTryAgainLoadsTheNewServerAndThePageNamesNoStaleFailure) {
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::refused));
    state.server.set(normalize_server_url("https://new.example.com").value());
    EXPECT_FALSE(unreachable_server(app));
    shell.clear_calls();
    ASSERT_TRUE(retry_server(app));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://new.example.com/channels/me"));

    state.server.set(std::nullopt);
    auto refused = retry_server(app);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), NOTHING_TO_RETRY_TEXT);
}

// The network coming back or a wake-up tries the server only from the page that tells of it.
TEST_F(UnreachableServerTest, TheNetworkComingBackTriesAgainOnlyFromTheUnreachablePage) {
    events.network_back();
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty()) << "the server's own page stays";

    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::network));
    EXPECT_EQ(unreachable_server(app)->next_try_seconds, 5u);
    shell.clear_calls();
    events.network_back();
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(std::string("navigate_window main ") + LANDING));

    // Each try that ends on the page again waits longer before the next.
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::network));
    EXPECT_EQ(unreachable_server(app)->next_try_seconds, 10u);
}

TEST_F(UnreachableServerTest, ThePageOffersNoOtherServerWhereTheAdministratorLockedIt) {
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::refused));
    EXPECT_TRUE(unreachable_server(app)->can_change_server);
    facts.policy.lock_servers = true;
    EXPECT_FALSE(unreachable_server(app)->can_change_server);
}

TEST_F(UnreachableServerTest, ThePageReadsTheFailureAndItsButtonsThroughTheCommandTable) {
    const auto call = [&](const char* command) {
        auto reply = dispatch(app, Call{command, nlohmann::json::object(), "main", "velmo-ui://app/unreachable.html"});
        EXPECT_TRUE(reply && reply->ok) << command;
        return reply ? reply->value.dump() : std::string();
    };
    EXPECT_EQ(call("unreachable_server"), "null");
    ASSERT_TRUE(events.page_load_failed(LANDING, LoadFailure::refused));
    EXPECT_EQ(call("unreachable_server"),
              R"({"server":"https://chat.example.com","reason":")" + std::string(REFUSED_TEXT) + R"(","repeats":0,"next_try":5,"can_change_server":true})");
    shell.clear_calls();
    call("retry_server");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(std::string("navigate_window main ") + LANDING));
    shell.clear_calls();
    call("change_server");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main velmo-ui://app/index.html"));
}

}  // namespace
}  // namespace velmo
