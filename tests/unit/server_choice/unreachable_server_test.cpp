/*
 * Reports failed page loads through AppEvents and checks where the main window is sent and what
 * the unreachable page is told. A failure of the connected server navigates the window to that
 * page and is kept in the app, where unreachable_server reads it back; retry_server or
 * network_back then leads the window out again. The failure therefore has to be reported before
 * there is anything to read. The shell records its calls as text, and the tests compare these
 * texts or clear them before the step they look at. The last tests cover the certificate texts and
 * the same functions called through the command table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "client/app_events.hpp"
#include "commands/dispatcher.hpp"
#include "server_choice/unreachable_server.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* SERVER = "https://chat.example.com/";
constexpr const char* LANDING = "https://chat.example.com/channels/me";
// This is the exact text the shell records: the call, the window and the address, separated by
// spaces.
constexpr const char* PAGE_NAVIGATION = "navigate_window main velmo-ui://app/unreachable.html";

// Each test starts connected to one server, with the main window on its landing page and no
// failure reported. The events member is built before the constructor body fills the state, so the
// tests rely on AppEvents looking at the state when an event arrives, not when it is created.
class UnreachableServerTest : public testing::AppTest {
protected:
    UnreachableServerTest() {
        state.servers = testing::one_server(normalize_server_url(SERVER).value());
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
        // The fixture is not reset between cases, so each failure replaces the one before it.
        // Without this call the navigations of earlier cases would pile up and the single expected
        // one would not match.
        shell.clear_calls();
        ASSERT_TRUE(events.page_load_failed("main", LANDING, c.failure, std::nullopt));
        EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(PAGE_NAVIGATION));
        const auto failure = unreachable_server(app);
        ASSERT_TRUE(failure);
        // The server is named as a bare origin, without the closing slash of SERVER or the path of
        // the address that failed.
        EXPECT_EQ(failure->server, "https://chat.example.com");
        EXPECT_EQ(failure->reason, c.reason);
    }
}

TEST_F(UnreachableServerTest, OnlyLoadsOfTheConnectedServerLeadToThePage) {
    // The whole origin has to match: another host, another port or plain http on the same host is
    // a different server. Text that is no address at all has to give false as well.
    for (const char* address : {"https://other.example.com/", "https://chat.example.com:8443/", "http://chat.example.com/",
                                "velmo-ui://app/index.html", "about:blank", "not an address"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(events.page_load_failed("main", address, LoadFailure::refused, std::nullopt));
    }
    // With no server connected, even the address that counted before leads nowhere.
    state.servers = testing::one_server(std::nullopt);
    EXPECT_FALSE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    // The calls were not cleared in this test, so this covers each of the attempts above.
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty());
    EXPECT_FALSE(unreachable_server(app));
    EXPECT_FALSE(state.startup.main_loaded);
}

TEST_F(UnreachableServerTest, ThePageCountsAsTheLoadTheStartUpHandOverWaitsFor) {
    ASSERT_FALSE(state.startup.main_loaded);
    // The load failed, yet the flag is set, because the unreachable page stands in for the
    // server's page. A failure that does not lead to the page leaves the flag false, as the test
    // before this one checks.
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::name_not_resolved, std::nullopt));
    EXPECT_TRUE(state.startup.main_loaded);
}

TEST_F(UnreachableServerTest, TryAgainLoadsTheFailedAddressOnceAndNothingRepeatsItself) {
    // The address has its own path and query, so a retry that fell back to the landing page or
    // dropped the query would be noticed.
    const std::string sign_in = "https://chat.example.com/desktop-auth?code=abcdefghijklmnop&state=x";
    ASSERT_TRUE(events.page_load_failed("main", sign_in, LoadFailure::refused, std::nullopt));
    shell.clear_calls();
    ASSERT_TRUE(retry_server(app));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main " + sign_in));
    // The retry is one direct navigation. A task left in either list could load the address a
    // second time.
    EXPECT_THAT(shell.queued_tasks, IsEmpty());
    EXPECT_THAT(shell.delayed_tasks, IsEmpty());
}

// The page tells a press of "Try again" that ended on it once more from a first failure.
TEST_F(UnreachableServerTest, ThePageCountsTheTriesThatFailedAgain) {
    // The result is used without a check, so this may be called only while a failure of the
    // connected server is recorded.
    const auto repeats = [&] { return unreachable_server(app)->repeats; };
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    EXPECT_EQ(repeats(), 0u);
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    EXPECT_EQ(repeats(), 0u) << "a failure without a try is no repeat";
    // Each round is one try followed by one failure, so the count goes from 0 to 1 to 2. The
    // failure is now a timeout instead of a refusal, which shows that a new reason does not
    // restart the count.
    for (unsigned want : {1u, 2u}) {
        ASSERT_TRUE(retry_server(app));
        ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::timed_out, std::nullopt));
        EXPECT_EQ(repeats(), want);
    }
    // A try comes before this failure too, so counting tries alone would give 3. The count belongs
    // to the server and goes back to 0 with a new one.
    state.servers = testing::one_server(normalize_server_url("https://new.example.com").value());
    ASSERT_TRUE(retry_server(app));
    ASSERT_TRUE(events.page_load_failed("main", "https://new.example.com/channels/me", LoadFailure::refused, std::nullopt));
    EXPECT_EQ(repeats(), 0u) << "another server starts afresh";
}

TEST_F(UnreachableServerTest, AfterTheServerChangedTryAgainLoadsTheNewServerAndThePageNamesNoStaleFailure) {
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    state.servers = testing::one_server(normalize_server_url("https://new.example.com").value());
    // The recorded failure belongs to the former server, so it is not reported for the new one.
    EXPECT_FALSE(unreachable_server(app));
    shell.clear_calls();
    // The failed address is of no use after the change, so the retry goes to the landing path of
    // the new server.
    ASSERT_TRUE(retry_server(app));
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main https://new.example.com/channels/me"));

    state.servers = testing::one_server(std::nullopt);
    // With no server there is no address to load, and the call returns an error text for the user
    // instead of navigating.
    auto refused = retry_server(app);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), NOTHING_TO_RETRY_TEXT);
}

// The network coming back or a wake-up tries the server only from the page that tells of it.
TEST_F(UnreachableServerTest, TheNetworkComingBackTriesAgainOnlyFromTheUnreachablePage) {
    events.network_back();
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty()) << "the server's own page stays";

    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::network, std::nullopt));
    // The first failure sets a wait of 5 seconds. The network_back call below counts as a try, so
    // the failure after it raises the wait to 10.
    EXPECT_EQ(unreachable_server(app)->next_try_seconds, 5u);
    shell.clear_calls();
    events.network_back();
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(std::string("navigate_window main ") + LANDING));

    // Each try that ends on the page again waits longer before the next.
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::network, std::nullopt));
    EXPECT_EQ(unreachable_server(app)->next_try_seconds, 10u);
}

// A name that does not resolve is not tried by the page's clock, only when the network
// changes.
TEST_F(UnreachableServerTest, ANameThatDoesNotResolveWaitsForTheNetworkToChange) {
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::name_not_resolved, std::nullopt));
    // Zero means that the page does not try by itself; network_back still loads the failed address
    // at once.
    EXPECT_EQ(unreachable_server(app)->next_try_seconds, 0u);
    shell.clear_calls();
    events.network_back();
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(std::string("navigate_window main ") + LANDING));
}

TEST_F(UnreachableServerTest, ThePageOffersNoOtherServerWhereTheAdministratorLockedIt) {
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    EXPECT_TRUE(unreachable_server(app)->can_change_server);
    // The policy changes after the failure was recorded, so the answer has to come from the policy
    // at the time of the call, not from a value kept with the failure.
    facts.policy.lock_servers = true;
    EXPECT_FALSE(unreachable_server(app)->can_change_server);
}

// An untrusted certificate comes with what the user and the administrator need to check it;
// the next failure of another kind tells of no certificate.
TEST_F(UnreachableServerTest, AnUntrustedCertificateIsToldWithItsNamesDatesFingerprintAndWhatToDo) {
    // The issuer holds angle brackets and an ampersand to show that the names are passed on
    // unchanged, without escaping.
    const UntrustedCertificate certificate{"CN=chat.example.com", "CN=Example Internal CA,O=<Example & Co>",
                                           "2026-01-01 00:00 UTC", "2027-01-01 00:00 UTC",
                                           "0e5752de11100fa239c4b22a3579d37d556d1df77024e5c6aa014424124f14ac",
                                           {CertificateProblem::unknown_authority, CertificateProblem::expired}};
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::tls, certificate));
    auto page = unreachable_server(app);
    ASSERT_TRUE(page && page->certificate);
    EXPECT_EQ(page->reason, TLS_TEXT);
    // From here on this name hides the fixture's facts, which hold the policy.
    const CertificateFacts& facts = *page->certificate;
    EXPECT_EQ(facts.subject, certificate.subject);
    EXPECT_EQ(facts.issuer, certificate.issuer);
    EXPECT_EQ(facts.valid_from, certificate.valid_from);
    EXPECT_EQ(facts.valid_until, certificate.valid_until);
    // The 64 lower-case digits become 32 upper-case pairs with colons between them.
    EXPECT_EQ(facts.fingerprint,
              "0E:57:52:DE:11:10:0F:A2:39:C4:B2:2A:35:79:D3:7D:55:6D:1D:F7:70:24:E5:C6:AA:01:44:24:12:4F:14:AC");
    EXPECT_THAT(facts.problems, ElementsAre(UNKNOWN_AUTHORITY_TEXT, EXPIRED_TEXT));
    // Only the key and the path of the policy file are fixed here, so the rest of the advice can
    // be reworded without touching the test.
    EXPECT_NE(facts.advice.find("\"certificates\" of the policy file /etc/velmo/policies.json"), std::string::npos)
        << facts.advice;

    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    EXPECT_FALSE(unreachable_server(app)->certificate);
}

TEST(CertificateTextsTest, FingerprintsAndProblemsInPlainWords) {
    struct Case {
        std::string_view hex, want;
    };
    // A colon goes in before each further pair, so empty text stays empty and an odd last digit
    // stands alone: abc gives AB:C.
    for (const Case& c : {Case{"", ""}, Case{"0a", "0A"}, Case{"0aBc", "0A:BC"}, Case{"abc", "AB:C"},
                          Case{"00ff10", "00:FF:10"}}) {
        EXPECT_EQ(fingerprint_text(c.hex), c.want) << c.hex;
    }
    const std::pair<CertificateProblem, std::string_view> problems[] = {
        {CertificateProblem::unknown_authority, UNKNOWN_AUTHORITY_TEXT},
        {CertificateProblem::wrong_name, WRONG_NAME_TEXT},
        {CertificateProblem::not_yet_valid, NOT_YET_VALID_TEXT},
        {CertificateProblem::expired, EXPIRED_TEXT},
        {CertificateProblem::revoked, REVOKED_TEXT},
        {CertificateProblem::insecure, INSECURE_TEXT},
        {CertificateProblem::other, OTHER_PROBLEM_TEXT},
    };
    for (const auto& [problem, text] : problems) EXPECT_EQ(problem_text(problem), text);
}

TEST_F(UnreachableServerTest, ThePageReadsTheFailureAndItsButtonsThroughTheCommandTable) {
    // The call is made as the page itself would make it, from the main window and with the page's
    // address. EXPECT is used because ASSERT returns without a value, which a lambda returning a
    // string cannot do; a missing reply gives empty text.
    const auto call = [&](const char* command) {
        auto reply = dispatch(app, Call{command, nlohmann::json::object(), "main", "velmo-ui://app/unreachable.html"});
        EXPECT_TRUE(reply && reply->ok) << command;
        return reply ? reply->value.dump() : std::string();
    };
    // Before any failure the command still succeeds and answers with JSON null.
    EXPECT_EQ(call("unreachable_server"), "null");
    ASSERT_TRUE(events.page_load_failed("main", LANDING, LoadFailure::refused, std::nullopt));
    // Comparing the whole text fixes the names and the order of the fields, and shows that no
    // certificate field appears without a certificate. REFUSED_TEXT is put in as it stands, so it
    // must hold no character that JSON escapes.
    EXPECT_EQ(call("unreachable_server"),
              R"({"server":"https://chat.example.com","reason":")" + std::string(REFUSED_TEXT) + R"(","repeats":0,"next_try":5,"can_change_server":true})");
    ASSERT_TRUE(events.page_load_failed(
        "main", LANDING, LoadFailure::tls,
        UntrustedCertificate{"CN=<b>x</b>", "CN=CA", "2026-01-01 00:00 UTC", "2027-01-01 00:00 UTC", "0aff", {}}));
    const auto told = nlohmann::json::parse(call("unreachable_server"));
    EXPECT_EQ(told["certificate"]["subject"], "CN=<b>x</b>") << "the page escapes it";
    EXPECT_EQ(told["certificate"]["issuer"], "CN=CA");
    EXPECT_EQ(told["certificate"]["valid_from"], "2026-01-01 00:00 UTC");
    EXPECT_EQ(told["certificate"]["valid_until"], "2027-01-01 00:00 UTC");
    EXPECT_EQ(told["certificate"]["fingerprint"], "0A:FF");
    // An empty problem list arrives as an empty array, so the page can go through it without
    // checking for null.
    EXPECT_EQ(told["certificate"]["problems"], nlohmann::json::array());
    EXPECT_TRUE(told["certificate"]["advice"].is_string());
    shell.clear_calls();
    call("retry_server");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre(std::string("navigate_window main ") + LANDING));
    shell.clear_calls();
    // Changing the server leaves the unreachable page for the app's own index page and loads
    // nothing from the server.
    call("change_server");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main velmo-ui://app/index.html"));
}

}  // namespace
}  // namespace velmo
