#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "client/app_events.hpp"
#include "client/setup.hpp"
#include "client/tray.hpp"
#include "commands/dispatcher.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/page_processes.hpp"
#include "server_choice/server_views.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::minutes;
using std::chrono::seconds;
using testing::write_text;

constexpr std::string_view FIRST = "https://first.example/";
constexpr std::string_view SECOND = "https://second.example/";
const std::string FIRST_PAGE = std::string(FIRST) + "channels/me";
const std::string SECOND_PAGE = std::string(SECOND) + "channels/me";
const std::string STOPPED_URL = "velmo-ui://app/stopped.html";

// Two servers: FIRST in the window's first view ("main"), out of sight, SECOND in "main/2", shown.
class PageProcessesTest : public testing::AppTest {
protected:
    PageProcessesTest() {
        std::filesystem::create_directories(*facts.config_dir);
        write_text(*facts.config_dir / "server.json", R"({"url":")" + std::string(FIRST) + R"("})");
        EXPECT_TRUE(setup_application(app));
        handle_tray_menu(app, ADD_SERVER_ITEM);
        EXPECT_TRUE(connect(app, "main/2", SECOND));
        shell.run_queued_tasks();
        shell.delayed_tasks.clear();
        shell.clear_calls();
        set_log_sink([this](LogLevel, std::string_view line) { journal.emplace_back(line); });
    }
    ~PageProcessesTest() override { set_log_sink({}); }

    std::optional<Reply> call(std::string command, std::string view, std::string frame) {
        return dispatch(app, Call{std::move(command), nlohmann::json::object(), std::move(view), std::move(frame)});
    }

    // Runs the waits posted so far, as their time comes.
    void run_delayed() {
        auto tasks = std::move(shell.delayed_tasks);
        shell.delayed_tasks.clear();
        for (auto& task : tasks) task();
    }

    const SteadyTime start = std::chrono::steady_clock::now();
    std::vector<std::string> journal;
};

struct EndsCase {
    std::string name;
    std::vector<std::chrono::seconds> ends;  // from start
    bool stopped_page;                       // after the last end
};

// The fourth end within five minutes shows the client's page; ends older than that are
// forgotten, and the client's own ending never counts.
TEST_F(PageProcessesTest, TheFourthEndWithinFiveMinutesShowsTheClientsPage) {
    const std::vector<EndsCase> cases{
        {"three ends reload", {seconds(0), seconds(10), seconds(20)}, false},
        {"the fourth within the span stops", {seconds(0), seconds(10), seconds(20), seconds(30)}, true},
        {"the span is five minutes", {seconds(0), minutes(2), minutes(4), minutes(5) - seconds(1)}, true},
        {"older ends are forgotten", {seconds(0), minutes(2), minutes(4), minutes(5)}, false},
        {"a slow crash every two minutes never stops", {minutes(0), minutes(2), minutes(4), minutes(6), minutes(8)}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        state.page_processes.clear();
        shell.window_urls["main/2"] = SECOND_PAGE;
        for (const auto at : test.ends) {
            shell.clear_calls();
            page_process_ended(app, "main/2", PageProcessEnd::crashed, start + at);
        }
        EXPECT_THAT(shell.calls_starting("navigate_window"),
                    ElementsAre("navigate_window main/2 " + (test.stopped_page ? STOPPED_URL : SECOND_PAGE)));
    }

    state.page_processes.clear();
    shell.window_urls["main/2"] = SECOND_PAGE;
    shell.clear_calls();
    for (int i = 0; i < 5; ++i) page_process_ended(app, "main/2", PageProcessEnd::ended_by_client, start);
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty());
}

// The page shown loads again at once; the one out of sight once the user turns to it, so
// that its count and notifications come back. The journal names the server and the reason.
TEST_F(PageProcessesTest, AnEndedPageLoadsAgainAtOnceOrWhenItIsShown) {
    AppEvents events(app, facts);
    events.view_process_ended("main/2", PageProcessEnd::crashed);
    EXPECT_THAT(shell.calls(), ElementsAre("navigate_window main/2 " + SECOND_PAGE));

    shell.clear_calls();
    events.view_process_ended("main", PageProcessEnd::out_of_memory);
    EXPECT_THAT(shell.calls_starting("navigate_window"), IsEmpty());
    handle_tray_menu(app, "show-server-1");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main " + FIRST_PAGE));
    // Once only.
    handle_tray_menu(app, "show-server-2");
    handle_tray_menu(app, "show-server-1");
    EXPECT_EQ(shell.calls_starting("navigate_window").size(), 1u);

    EXPECT_THAT(journal, ElementsAre("the page of https://second.example ended: its process crashed or was killed",
                                     "the page of https://first.example ended: the engine ended its process for "
                                     "using too much memory"));
}

// The client's page names the server; its "Reload" loads the server's page and counts from zero.
TEST_F(PageProcessesTest, ReloadOnTheClientsPageStartsAgainFromZero) {
    for (int i = 0; i < 4; ++i) page_process_ended(app, "main/2", PageProcessEnd::crashed, start + seconds(i));
    ASSERT_EQ(shell.window_urls.at("main/2"), STOPPED_URL);
    EXPECT_TRUE(grants.allows("main/2", STOPPED_URL, "allow-reload-server"));
    EXPECT_FALSE(grants.allows("main/2", SECOND_PAGE, "allow-reload-server"));

    const auto named = call("stopped_server", "main/2", STOPPED_URL);
    ASSERT_TRUE(named && named->ok);
    EXPECT_EQ(named->value["server"], "https://second.example");

    shell.clear_calls();
    const auto reloaded = call("reload_server", "main/2", STOPPED_URL);
    ASSERT_TRUE(reloaded && reloaded->ok);
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main/2 " + SECOND_PAGE));

    shell.clear_calls();
    for (int i = 0; i < 3; ++i) page_process_ended(app, "main/2", PageProcessEnd::crashed, start + seconds(10 + i));
    EXPECT_EQ(shell.calls_starting("navigate_window").size(), 3u);
    EXPECT_EQ(shell.window_urls.at("main/2"), SECOND_PAGE);
}

// Not answering for the patience while shown brings the notice; answering again takes it
// away, and its button ends the process before the page loads again.
TEST_F(PageProcessesTest, APageThatStopsAnsweringIsOfferedAReload) {
    const std::string notice = "set_view_notice main/2 The page of https://second.example is not responding. Reload "
                               "reload-page-main/2";
    page_responsive(app, "main/2", false);
    EXPECT_THAT(shell.calls(), ElementsAre("post_after 10000"));
    run_delayed();
    EXPECT_THAT(shell.calls_starting("set_view_notice"), ElementsAre(notice));

    shell.clear_calls();
    page_responsive(app, "main/2", true);
    EXPECT_THAT(shell.calls(), ElementsAre("clear_view_notice main/2"));

    // Answering again within the patience: no notice at all.
    shell.clear_calls();
    page_responsive(app, "main/2", false);
    page_responsive(app, "main/2", true);
    run_delayed();
    EXPECT_THAT(shell.calls_starting("set_view_notice"), IsEmpty());

    page_responsive(app, "main/2", false);
    run_delayed();
    shell.clear_calls();
    handle_tray_menu(app, "reload-page-main/2");
    EXPECT_THAT(shell.calls(), ElementsAre("clear_view_notice main/2", "end_page_process main/2",
                                           "navigate_window main/2 " + SECOND_PAGE));
    // The ending the client asked for is told, not counted, and loads nothing more.
    shell.clear_calls();
    page_process_ended(app, "main/2", PageProcessEnd::ended_by_client);
    EXPECT_THAT(shell.calls(), IsEmpty());
}

// Out of sight a page is not offered; it is watched once shown, and after a wake-up.
TEST_F(PageProcessesTest, APageOutOfSightIsWatchedOnceShown) {
    AppEvents events(app, facts);
    facts.unresponsive_patience = std::chrono::milliseconds(500);
    events.view_responsive("main", false);
    run_delayed();
    EXPECT_THAT(shell.calls_starting("set_view_notice"), IsEmpty());

    handle_tray_menu(app, "show-server-1");
    EXPECT_THAT(shell.calls_starting("post_after 500"), ElementsAre("post_after 500", "post_after 500"));
    run_delayed();
    EXPECT_THAT(shell.calls_starting("set_view_notice"), ElementsAre(::testing::StartsWith("set_view_notice main ")));

    // A page that ends while offered loses the notice and loads again.
    shell.clear_calls();
    events.view_process_ended("main", PageProcessEnd::crashed);
    EXPECT_THAT(shell.calls(), ElementsAre("clear_view_notice main", "navigate_window main " + FIRST_PAGE));

    shell.clear_calls();
    events.view_responsive("main", false);
    shell.delayed_tasks.clear();
    events.network_back();
    EXPECT_THAT(shell.calls_starting("post_after"), ElementsAre("post_after 500", "post_after 500"));
    run_delayed();
    EXPECT_EQ(shell.calls_starting("set_view_notice").size(), 1u);
}

}  // namespace
}  // namespace velmo
