#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "handoff/browser_login.hpp"
#include "handoff/handoff_token.hpp"
#include "handoff/link_handler.hpp"
#include "server_choice/server_views.hpp"
#include "state/opening_budget.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

constexpr std::string_view SERVER = "https://chat.example.com";
// Has 19 characters and uses letters, digits, an underscore and a hyphen, so it meets the token
// rule of 16 to 128 such characters.
constexpr std::string_view CODE = "Code_0123456789-xyz";
// Ends right where the state token starts, so that begin can cut the token off the recorded line.
constexpr std::string_view SIGN_IN_PREFIX = "open_url https://chat.example.com/desktop-login?state=";

// Puts code and state in without escaping them. Tests use this to pass raw text such as "+" or
// "%2E" and see how the handler decodes it.
std::string sign_in_link(std::string_view code, std::string_view state) {
    return "velmo://auth?code=" + std::string(code) + "&state=" + std::string(state);
}

// The text with "{state}" replaced by the state token, where it occurs.
std::string with_state(std::string text, std::string_view state) {
    if (const auto at = text.find("{state}"); at != std::string::npos) text.replace(at, 7, state);
    return text;
}

// The line the fake shell records when the completion page is loaded in the main window.
std::string completion(std::string_view code, std::string_view state) {
    return "navigate_window main https://chat.example.com/desktop-auth?code=" + std::string(code) +
           "&state=" + std::string(state);
}

class HandoffTest : public testing::AppTest {
protected:
    // The main window must be known to the fake before a link arrives, since a call on a window
    // that does not exist fails and leaves no line.
    HandoffTest() {
        shell.window_urls["main"] = "https://chat.example.com/channels/me";
        state.servers = testing::one_server(normalize_server_url(SERVER).value());
    }

    // Starts a sign-in and returns the state token sent to the browser.
    // Far enough apart that the browser is never asked too often.
    std::string begin() {
        // Moves the clock before the sign-in starts, so the start time equals now when this
        // returns. Tests that add an age to now rely on this.
        now += OPENINGS_AT_ONCE * OPENING_INTERVAL;
        shell.clear_calls();
        auto begun = begin_browser_login(app, clock);
        EXPECT_TRUE(begun) << begun.error();
        const auto opened = shell.calls_starting("open_url");
        // Uses ADD_FAILURE because the ASSERT macros can't be used in a function that returns a
        // value. The empty token returned here makes the caller's later checks fail as well.
        if (opened.size() != 1 || !opened[0].starts_with(SIGN_IN_PREFIX)) {
            ADD_FAILURE() << "no sign-in page was opened";
            return {};
        }
        // Drops the opening line, so that a test sees only the calls made by the links it
        // delivers.
        shell.clear_calls();
        return opened[0].substr(SIGN_IN_PREFIX.size());
    }

    // Parses all texts first and hands them over in a single call, as one delivery. Each text must
    // parse as an address, even one meant to be rejected by the handler.
    void deliver(const std::vector<std::string>& texts) {
        std::vector<url::Url> links;
        for (const auto& text : texts) links.push_back(url::parse(text).value());
        handle_deep_links(app, links, switch_to_server, clock);
    }

    std::optional<std::string> pending_state() const {
        auto pending = state.handoff;
        return pending ? std::optional(pending->state) : std::nullopt;
    }

    // The complete list of calls for an accepted link, in order. Tests compare it for equality, so
    // an extra call or another order fails too.
    std::vector<std::string> accepted(std::string_view code, std::string_view state_token) const {
        return {completion(code, state_token), "unminimize_window main", "show_window main", "focus_window main"};
    }

    MonotonicTime now = MonotonicTime{} + 1000h;
    // Reads now at each call instead of keeping a copy, so a change to now is seen at once by code
    // that was given this clock.
    MonotonicClock clock = [this] { return now; };
};

TEST(HandoffTokenTest, FollowsTheTokenRule) {
    struct Case {
        std::string name;
        std::string text;
        bool want;
    };
    // The cases with a bad character are 16 bytes long, so only the character can be the reason
    // for refusal. The non-ASCII letter takes two bytes after 14 letters. The NUL case gives its
    // length explicitly, as the text would otherwise end at 15 characters and fail for its length.
    const Case cases[] = {
        {"15 characters", std::string(15, 'a'), false},
        {"16 characters", std::string(16, 'a'), true},
        {"128 characters", std::string(128, 'Z'), true},
        {"129 characters", std::string(129, 'Z'), false},
        {"empty", "", false},
        {"letters, digits, hyphen, underscore", "AZaz09-_AZaz09-_", true},
        {"a full stop", "abcdefghijklmno.", false},
        {"a tilde", "abcdefghijklmno~", false},
        {"a space", "abcdefghijklmno ", false},
        {"a plus", "abcdefghijklmno+", false},
        {"a percent sign", "abcdefghijklm%41", false},
        {"a non-ASCII letter", "abcdefghijklmn\xC3\xA9", false},
        {"a NUL byte", std::string("abcdefghijklmno\0", 16), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_handoff_token(c.text), c.want) << c.name;
}

// A state token is 48 hex digits, well within the token rule, so a link that carries it back
// passes the same check as a code does.
TEST(HandoffTokenTest, StateTokensAreFreshLowerCaseHex) {
    auto first = new_state_token();
    auto second = new_state_token();
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_THAT(first.value(), MatchesRegex("[0-9a-f]{48}"));
    EXPECT_TRUE(is_valid_handoff_token(first.value()));
    EXPECT_NE(first.value(), second.value());
}

TEST_F(HandoffTest, BeginOpensTheSignInPageAndRemembersTheState) {
    const auto token = begin();
    EXPECT_THAT(token, MatchesRegex("[0-9a-f]{48}"));
    const auto pending = state.handoff;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->state, token);
    EXPECT_EQ(pending->started, now);
}

// The port is kept and the host is in lower case, while /team/x?y=1 is dropped: the sign-in path
// belongs to the root of the server.
TEST_F(HandoffTest, BeginReplacesAnyPathOfTheServerWithTheSignInPath) {
    state.servers = testing::one_server(normalize_server_url("https://Chat.Example.com:8443/team/x?y=1").value());
    ASSERT_TRUE(begin_browser_login(app, clock));
    EXPECT_THAT(shell.calls(),
                ElementsAre(MatchesRegex("open_url https://chat\\.example\\.com:8443/desktop-login\\?state=[0-9a-f]{48}")));
}

// The missing server is found before anything happens, so no browser opens and no sign-in is left
// pending.
TEST_F(HandoffTest, BeginWithoutAServerAsksForOne) {
    state.servers = testing::one_server(std::nullopt);
    auto begun = begin_browser_login(app, clock);
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(), "Choose a server first");
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(pending_state(), std::nullopt);
}

// The fake writes the line even when the operation is set to fail, which lets the test compare the
// token in the line with the pending one. With nothing pending, value_or gives "none" and the
// comparison fails cleanly.
TEST_F(HandoffTest, BrowserFailureIsReportedAndTheSignInStaysPending) {
    shell.failing.insert("open_url");
    auto begun = begin_browser_login(app, clock);
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(), "open_url failed");
    const auto opened = shell.calls_starting("open_url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::string(SIGN_IN_PREFIX) + pending_state().value_or("none"), opened[0]);
}

TEST_F(HandoffTest, AcceptedLinkLoadsTheCompletionPageAndShowsTheWindow) {
    const auto token = begin();
    deliver({sign_in_link(CODE, token)});
    EXPECT_EQ(shell.calls(), accepted(CODE, token));
    EXPECT_EQ(pending_state(), std::nullopt);
}

// The first delivery removes the pending sign-in, so the second finds nothing to compare its state
// with, although code and state are still well formed.
TEST_F(HandoffTest, TheSameLinkWorksOnlyOnce) {
    const auto token = begin();
    deliver({sign_in_link(CODE, token)});
    shell.clear_calls();
    deliver({sign_in_link(CODE, token)});
    EXPECT_THAT(shell.calls(), IsEmpty());
}

TEST_F(HandoffTest, OnlyTheNewestOfTwoSignInsCanComplete) {
    const auto first = begin();
    const auto second = begin();
    EXPECT_NE(first, second);
    EXPECT_EQ(pending_state(), second);
    deliver({sign_in_link(CODE, second)});
    EXPECT_EQ(shell.calls(), accepted(CODE, second));

    // The opposite order: a newer sign-in has replaced the third one, whose link is now refused.
    const auto third = begin();
    begin();
    deliver({sign_in_link(CODE, third)});
    EXPECT_THAT(shell.calls(), IsEmpty());
}

TEST_F(HandoffTest, LinksAreAcceptedUpToTenMinutesInclusive) {
    struct Case {
        std::string_view name;
        MonotonicTime::duration age;
        bool want;
    };
    const Case cases[] = {
        {"at once", 0s, true},
        {"after nine minutes", 540s, true},
        {"after exactly 600 s", 600s, true},
        {"one nanosecond later", 600s + 1ns, false},
        {"after 601 s", 601s, false},
        {"after a day", 24h, false},
    };
    // Every row starts its own sign-in, because even a late link uses up the pending one. The
    // limit itself is still accepted: 600 s passes, and one nanosecond more does not.
    for (const auto& c : cases) {
        const auto token = begin();
        now += c.age;
        deliver({sign_in_link(CODE, token)});
        EXPECT_EQ(!shell.calls().empty(), c.want) << c.name;
        EXPECT_EQ(pending_state(), std::nullopt) << c.name << ": a late link still spends the sign-in";
    }
}

// A well-formed state that does not match ends the sign-in, so the right link that follows is
// refused too. One sign-in allows one guess.
TEST_F(HandoffTest, AWrongStateSpendsThePendingSignIn) {
    const auto token = begin();
    deliver({sign_in_link(CODE, std::string(48, '0'))});
    EXPECT_EQ(pending_state(), std::nullopt);
    deliver({sign_in_link(CODE, token)});
    EXPECT_THAT(shell.calls(), IsEmpty());
}

// Links that fail before the state check leave the pending sign-in for the right link.
TEST_F(HandoffTest, MalformedLinksLeaveThePendingSignIn) {
    struct Case {
        std::string_view name;
        std::string link;  // "{state}" stands for the pending state
    };
    // These links fail on their form: scheme, host, or a code or state that is absent or breaks
    // the token rule. A plus in a query decodes to a space, and %2E to a full stop, which makes
    // the state an invalid token instead of a wrong one; a wrong one would spend the sign-in.
    const Case cases[] = {
        {"code of 15 characters", sign_in_link(std::string(15, 'c'), "{state}")},
        {"code of 129 characters", sign_in_link(std::string(129, 'c'), "{state}")},
        {"code with a full stop", sign_in_link("abcdefghijklmno.pq", "{state}")},
        {"code with a tilde", sign_in_link("abcdefghijklmno~pq", "{state}")},
        {"code with a plus, read as a space", sign_in_link("abcdefgh+ijklmnopq", "{state}")},
        {"empty code", sign_in_link("", "{state}")},
        {"no code", "velmo://auth?state={state}"},
        {"no state", "velmo://auth?code=" + std::string(CODE)},
        {"state with an escaped full stop", sign_in_link(CODE, "{state}%2E")},
        {"no query", "velmo://auth"},
        {"host in capital letters", "velmo://AUTH?code=" + std::string(CODE) + "&state={state}"},
        {"another host", "velmo://login?code=" + std::string(CODE) + "&state={state}"},
        {"no // after the scheme", "velmo:auth?code=" + std::string(CODE) + "&state={state}"},
        {"empty host", "velmo:///auth?code=" + std::string(CODE) + "&state={state}"},
        {"another scheme", "https://auth/?code=" + std::string(CODE) + "&state={state}"},
        {"pairs in the fragment", "velmo://auth#code=" + std::string(CODE) + "&state={state}"},
    };
    for (const auto& c : cases) {
        const auto token = begin();
        deliver({with_state(c.link, token)});
        EXPECT_THAT(shell.calls(), IsEmpty()) << c.name;
        EXPECT_EQ(pending_state(), token) << c.name;
        // Delivers the right link after the bad one, to show that the pending sign-in is not
        // merely still stored but can be completed.
        deliver({sign_in_link(CODE, token)});
        EXPECT_EQ(shell.calls(), accepted(CODE, token)) << c.name;
    }
}

TEST_F(HandoffTest, TheQueryIsReadAsFormPairs) {
    struct Case {
        std::string_view name;
        std::string query;  // "{state}" stands for the pending state
        std::optional<std::string> want_code;  // nullopt: rejected
    };
    const std::string code(CODE);
    // Pairs are split, decoded, and only then checked. %41bcdefghijklmnop becomes
    // Abcdefghijklmnop, which has exactly the 16 characters required. For a repeated name the last
    // value counts, even if an earlier one was good.
    const Case cases[] = {
        {"plain", "code=" + code + "&state={state}", code},
        {"state first", "state={state}&code=" + code, code},
        {"escapes decoded", "code=%41bcdefghijklmnop&state={state}", "Abcdefghijklmnop"},
        {"escaped hyphen", "code=abcdefgh%2Dijklmnop&state={state}", "abcdefgh-ijklmnop"},
        {"empty pairs skipped", "&&code=" + code + "&&state={state}&", code},
        {"other names ignored", "next=%2F&code=" + code + "&state={state}&codes=x", code},
        {"last code wins", "code=bad.code.code.code&code=" + code + "&state={state}", code},
        {"last code wins, also when it is bad", "code=" + code + "&code=bad.code.code.code&state={state}",
         std::nullopt},
        {"last state wins", "code=" + code + "&state=" + std::string(48, '0') + "&state={state}", code},
        {"a name without value", "code&code=" + code + "&state={state}", code},
    };
    for (const auto& c : cases) {
        const auto token = begin();
        // The path /any/path is there on purpose: the handler looks at scheme, host and query, and
        // accepts the link whatever its path.
        deliver({"velmo://auth/any/path?" + with_state(c.query, token)});
        if (c.want_code) {
            EXPECT_EQ(shell.calls(), accepted(*c.want_code, token)) << c.name;
        } else {
            EXPECT_THAT(shell.calls(), IsEmpty()) << c.name;
        }
    }
}

// The second state is well formed but wrong, so it is compared and spends the sign-in, even though
// the first one was right.
TEST_F(HandoffTest, AStateGivenTwiceUsesTheSecond) {
    const auto token = begin();
    deliver({"velmo://auth?code=" + std::string(CODE) + "&state=" + token + "&state=" + std::string(48, 'f')});
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(pending_state(), std::nullopt);
}

TEST_F(HandoffTest, SeveralLinksInOneDeliveryAreHandledInOrder) {
    const auto token = begin();
    // The link to another host is passed over without touching the sign-in. The next one completes
    // it, and the third finds nothing pending, so only the first code is used.
    deliver({"velmo://other", sign_in_link("first_code_123456", token), sign_in_link("second_code_12345", token)});
    EXPECT_EQ(shell.calls(), accepted("first_code_123456", token));

    const auto next = begin();
    // Here the wrong state comes first and spends the sign-in, so the correct link later in the
    // same delivery has no effect.
    deliver({sign_in_link(CODE, std::string(48, '0')), sign_in_link(CODE, next)});
    EXPECT_THAT(shell.calls(), IsEmpty());
}

TEST_F(HandoffTest, WithoutAMainWindowAValidLinkIsSpentAndNothingShows) {
    const auto token = begin();
    // Removes the window after the sign-in began. The calls on it now fail without a line, and the
    // sign-in is still used up, so the link can't be tried again once a window exists.
    shell.window_urls.clear();
    deliver({sign_in_link(CODE, token)});
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(pending_state(), std::nullopt);
}

// The one-time code goes only to the server that began the sign-in: another server now
// current gets nothing, and the sign-in is spent.
TEST_F(HandoffTest, ASignInBegunOnOneServerIsNeverCompletedOnAnother) {
    const auto token = begin();
    state.servers = testing::one_server(normalize_server_url("https://other.example.org:9443").value());
    deliver({sign_in_link(CODE, token)});
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(pending_state(), std::nullopt);
}

TEST_F(HandoffTest, WithoutAServerAValidLinkIsSpentAndNothingShows) {
    const auto token = begin();
    // The server goes away between the sign-in and the link, which leaves no address for a
    // completion page; the window is not brought forward either.
    state.servers = testing::one_server(std::nullopt);
    deliver({sign_in_link(CODE, token)});
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_EQ(pending_state(), std::nullopt);
}

TEST_F(HandoffTest, AFailedNavigationStillShowsTheWindow) {
    const auto token = begin();
    // A failing navigate_window still leaves its line, so the expected list is the same as for
    // success. What this proves is that the three window calls after it are made despite the
    // failure.
    shell.failing.insert("navigate_window");
    deliver({sign_in_link(CODE, token)});
    EXPECT_EQ(shell.calls(), accepted(CODE, token));
}

}  // namespace
}  // namespace velmo
