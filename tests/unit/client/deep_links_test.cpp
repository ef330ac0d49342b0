#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "bridge/built_in_grants.hpp"
#include "client/deep_links.hpp"
#include "commands/command_table.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "handoff/browser_login.hpp"
#include "server_choice/connect_commands.hpp"

namespace velmo {
namespace {

using testing::FakeShell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view CODE = "Code_0123456789-xyz";
constexpr std::string_view SIGN_IN_PREFIX = "open_url https://chat.example.com/desktop-login?state=";
const std::vector<std::string> SHOWN = {"unminimize_window main", "show_window main", "focus_window main"};

std::string sign_in_link(std::string_view state, std::string_view scheme_part = "velmo://") {
    return std::string(scheme_part) + "auth?code=" + std::string(CODE) + "&state=" + std::string(state);
}

class DeepLinksTest : public testing::AppTest {
protected:
    DeepLinksTest() {
        shell.window_urls["main"] = "https://chat.example.com/channels/me";
        state.servers = testing::one_server(normalize_server_url("https://chat.example.com").value());
        auto begun = begin_browser_login(app);
        EXPECT_TRUE(begun) << begun.error();
        const auto opened = shell.calls_starting("open_url");
        if (opened.size() == 1) token = opened[0].substr(SIGN_IN_PREFIX.size());
        shell.clear_calls();
    }

    bool still_pending() const { return state.handoff.has_value(); }

    std::string completed() const {
        return "navigate_window main https://chat.example.com/desktop-auth?code=" + std::string(CODE) +
               "&state=" + token;
    }

    std::vector<std::string> completed_and_shown(int times = 1) const {
        std::vector<std::string> calls{completed()};
        for (int i = 0; i < times; ++i) calls.insert(calls.end(), SHOWN.begin(), SHOWN.end());
        return calls;
    }

    std::string token;
};

TEST_F(DeepLinksTest, SecondStartWithoutArgumentsOnlyShowsTheMainWindow) {
    handle_links(app, {}, LinkRoad::second_start);
    EXPECT_EQ(shell.calls(), SHOWN);
    handle_links(app, {"/usr/bin/velmo"}, LinkRoad::second_start);
    EXPECT_EQ(shell.calls_starting("show_window").size(), 2u);
    EXPECT_THAT(shell.calls_starting("create_window"), IsEmpty());
    EXPECT_TRUE(still_pending());
}

// What each delivery of links does: an accepted link completes the sign-in and shows the
// window, a rejected one spends the sign-in; a second start shows the window in any case.
TEST_F(DeepLinksTest, EachDeliveryCompletesOrSpendsTheSignIn) {
    using Links = std::vector<std::string> (*)(const std::string& right, const std::string& wrong);
    struct Case {
        std::string_view name;
        Links links;
        LinkRoad road;
        int completed_and_shown;  // -1: only shown; 0: nothing at all
    };
    const Case cases[] = {
        // Shown once by the accepted link, once by the second start itself.
        {"second start, right link", [](auto& right, auto&) -> std::vector<std::string> {
             return {"/usr/bin/velmo", "--verbose", right};
         }, LinkRoad::second_start, 2},
        {"second start, rejected link", [](auto&, auto& wrong) -> std::vector<std::string> {
             return {"/usr/bin/velmo", wrong};
         }, LinkRoad::second_start, -1},
        {"second start, links in order", [](auto& right, auto& wrong) -> std::vector<std::string> {
             return {right, wrong};
         }, LinkRoad::second_start, 2},
        {"a wrong link before the right one spends it", [](auto& right, auto& wrong) -> std::vector<std::string> {
             return {wrong, right};
         }, LinkRoad::second_start, -1},
        {"link event, right link", [](auto& right, auto&) -> std::vector<std::string> {
             return {"velmo://elsewhere", right};
         }, LinkRoad::open_request, 1},
        {"link event, rejected link", [](auto&, auto& wrong) -> std::vector<std::string> { return {wrong}; },
         LinkRoad::open_request, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round begins its own sign-in, with the opener's budget of a fresh run.
        state.openings = OpeningBudget{};
        ASSERT_TRUE(begin_browser_login(app));
        token = shell.calls_starting("open_url").back().substr(SIGN_IN_PREFIX.size());
        shell.clear_calls();
        handle_links(app, c.links(sign_in_link(token), sign_in_link(std::string(48, '0'))), c.road);
        const auto expected = c.completed_and_shown > 0    ? completed_and_shown(c.completed_and_shown)
                              : c.completed_and_shown < 0 ? SHOWN
                                                          : std::vector<std::string>{};
        EXPECT_EQ(shell.calls(), expected);
        EXPECT_FALSE(still_pending());
    }
}

// Only arguments spelled exactly "velmo://" are links; the others never reach the hand-off,
// so the pending sign-in stays for the right link.
TEST_F(DeepLinksTest, SecondStartTakesOnlyArgumentsWithTheExactPrefix) {
    struct Case {
        std::string_view name;
        std::string argument;
    };
    const Case cases[] = {
        {"scheme in capital letters", sign_in_link(token, "VELMO://")},
        {"scheme with a capital letter", sign_in_link(token, "Velmo://")},
        {"colon without the slashes", sign_in_link(token, "velmo:")},
        {"one slash", sign_in_link(token, "velmo:/")},
        {"leading space", sign_in_link(token, " velmo://")},
        {"a link that does not parse", "velmo://auth:99999?code=" + std::string(CODE) + "&state=" + token},
    };
    for (const auto& c : cases) {
        shell.clear_calls();
        handle_links(app, {"/usr/bin/velmo", c.argument}, LinkRoad::second_start);
        EXPECT_EQ(shell.calls(), SHOWN) << c.name;
        EXPECT_TRUE(still_pending()) << c.name;
    }
}

TEST_F(DeepLinksTest, SecondStartBeforeTheMainWindowExistsDoesNothing) {
    shell.window_urls.clear();
    handle_links(app, {sign_in_link(std::string(48, '0'))}, LinkRoad::second_start);
    EXPECT_THAT(shell.calls(), IsEmpty());
}

// Choosing another server drops the sign-in the old one began.
TEST_F(DeepLinksTest, ConnectingToAnotherServerDropsThePendingSignIn) {
    ASSERT_TRUE(change_server(app));
    EXPECT_TRUE(still_pending()) << "the old server stays until another is chosen";
    ASSERT_TRUE(connect(app, "main", "https://other.example.com"));
    EXPECT_FALSE(still_pending());
}

// A delivery with an element that does not parse is ignored as a whole: even its good link
// is never looked at.
TEST_F(DeepLinksTest, MalformedOpenRequestsAreIgnoredWhole) {
    const std::string good = sign_in_link(token);
    const std::vector<std::string> cases[] = {
        {good, "not a url"},
        {"velmo://auth:99999", good},
        {},
    };
    for (const auto& links : cases) {
        handle_links(app, links, LinkRoad::open_request);
        EXPECT_THAT(shell.calls(), IsEmpty());
        EXPECT_TRUE(still_pending());
    }
}

// The first start's own command line: only the exact prefix counts, every such link must
// parse, and set-up, not the link, decides what is shown.
TEST_F(DeepLinksTest, TheFirstStartsLinksCompleteTheSignInWithoutShowingAnything) {
    handle_links(app, {"/usr/bin/velmo", "--background", sign_in_link(token, "VELMO://"),
                       "velmo://auth:99999"},
                 LinkRoad::first_start);
    EXPECT_THAT(shell.calls(), IsEmpty());
    EXPECT_TRUE(still_pending());
    handle_links(app, {"/usr/bin/velmo", "--background", sign_in_link(token, "VELMO://"), sign_in_link(token)},
                 LinkRoad::first_start);
    EXPECT_EQ(shell.calls(), completed_and_shown());
}

}  // namespace
}  // namespace velmo
