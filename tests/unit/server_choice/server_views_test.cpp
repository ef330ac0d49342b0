#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_fixture.hpp"
#include "client/app_events.hpp"
#include "client/deep_links.hpp"
#include "client/setup.hpp"
#include "client/tray.hpp"
#include "client/window_policies.hpp"
#include "commands/dispatcher.hpp"
#include "server_choice/connect_commands.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_views.hpp"
#include "server_choice/unreachable_server.hpp"
#include "temp_folder.hpp"
#include "updater/update_check.hpp"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using testing::read_text;
using testing::write_text;

constexpr std::string_view FIRST = "https://first.example/";
constexpr std::string_view SECOND = "https://second.example/";

// A client that shows FIRST, then adds SECOND through the window's menu and the connect page.
class ServerViewsTest : public testing::AppTest {
protected:
    ServerViewsTest() { std::filesystem::create_directories(config); }

    void start_with(std::string_view server) {
        write_text(config / "server.json", R"({"url":")" + std::string(server) + R"("})");
        ASSERT_TRUE(setup_application(app));
        shell.queued_tasks.clear();
        shell.delayed_tasks.clear();
    }

    void add_second() {
        handle_tray_menu(app, ADD_SERVER_ITEM);
        ASSERT_TRUE(connect(app, "main/2", SECOND));
        page_loaded("main/2");
        shell.run_queued_tasks();
    }

    // The page the view was sent to has loaded.
    void page_loaded(std::string view) {
        AppEvents(app, facts).page_load(view, PageLoad::finished, shell.window_urls.at(view));
    }

    // The page the view was sent to could not be loaded; whether the client showed a page about it.
    bool page_failed(std::string view, LoadFailure failure) {
        return AppEvents(app, facts).page_load_failed(view, shell.window_urls.at(view), failure, std::nullopt);
    }

    std::string file_or_nothing(std::string_view name) {
        return read_text(config / name).value_or("(none)");
    }

    std::optional<Reply> call(std::string command, const char* args, std::string view, std::string frame) {
        return dispatch(app, Call{std::move(command), nlohmann::json::parse(args), std::move(view), std::move(frame)});
    }

    std::filesystem::path config = *facts.config_dir;
};

TEST_F(ServerViewsTest, AddingAServerKeepsTheFirstRunningAndShowsTheSecondInAViewOfItsOwn) {
    start_with(FIRST);
    const auto first_file = read_text(config / "server.json");
    shell.clear_calls();

    handle_tray_menu(app, ADD_SERVER_ITEM);
    EXPECT_EQ(shell.views.at("main/2").url, "velmo-ui://app/index.html");
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main/2"));
    // The page starts empty, with the way back to the server shown.
    auto current = call("current_server", "{}", "main/2", "velmo-ui://app/index.html");
    ASSERT_TRUE(current && current->ok);
    EXPECT_EQ(current->value["url"], nullptr);
    EXPECT_EQ(current->value["back_to"], FIRST);
    EXPECT_FALSE(std::filesystem::exists(config / "servers.json"));

    ASSERT_TRUE(connect(app, "main/2", SECOND));
    EXPECT_EQ(shell.window_urls.at("main/2"), std::string(SECOND) + "channels/me");
    EXPECT_EQ(shell.window_urls.at("main"), std::string(FIRST) + "channels/me");  // untouched
    EXPECT_EQ(shown_server(app.state.servers)->url_text(), SECOND);
    // Listed and saved only once its page has loaded.
    shell.run_queued_tasks();
    EXPECT_FALSE(std::filesystem::exists(config / "servers.json"));
    EXPECT_EQ(read_text(config / "server.json"), first_file);
    EXPECT_EQ(shell.strip.size(), 1u);
    page_loaded("main/2");
    shell.run_queued_tasks();
    EXPECT_EQ(read_text(config / "servers.json"), R"({"servers":[")" + std::string(FIRST) + R"(",")" +
                                                      std::string(SECOND) + R"("]})");
    EXPECT_EQ(read_text(config / "server.json"), R"({"url":")" + std::string(SECOND) + R"("})");
    EXPECT_NE(read_text(config / "server.json"), first_file);
    ASSERT_EQ(shell.strip.size(), 2u);
    EXPECT_TRUE(shell.strip[1].shown);
    EXPECT_EQ(shell.strip[1].tooltip, "second.example");
    // Without icons the buttons show letters that tell them apart; the menu names the server.
    EXPECT_EQ(shell.strip[0].initial, "FI");
    EXPECT_EQ(shell.strip[1].initial, "SE");
    EXPECT_FALSE(shell.strip[1].colour.empty());
    ASSERT_FALSE(shell.strip[1].menu.empty());
    EXPECT_EQ(shell.strip[1].menu.front().label, "second.example");
    EXPECT_FALSE(shell.strip[1].menu.front().enabled);
}

// A browser sign-in finished while "Add server…" is open goes through the same switch as
// a click on the strip: the page for adding goes, the server that began the sign-in shows
// and is saved.
TEST_F(ServerViewsTest, ASignInFinishedWhileAddingAServerSwitchesToItsServer) {
    start_with(FIRST);
    add_second();
    constexpr std::string_view TOKEN = "state_0123456789abcdef";
    state.handoff = PendingLogin{std::string(TOKEN), std::chrono::steady_clock::now(),
                                   normalize_server_url(FIRST).value()};
    handle_tray_menu(app, ADD_SERVER_ITEM);
    ASSERT_EQ(shown_view(app), "main/3");
    shell.clear_calls();

    handle_links(app, {"velmo://auth?code=Code_0123456789-xyz&state=" + std::string(TOKEN)}, LinkRoad::open_request);

    EXPECT_FALSE(state.servers.adding.has_value());
    EXPECT_EQ(shown_server(state.servers)->url_text(), FIRST);
    EXPECT_EQ(shown_view(app), "main");
    EXPECT_THAT(shell.calls_starting("remove_view"), ElementsAre("remove_view main/3 "));
    EXPECT_EQ(shell.calls_starting("show_view").back(), "show_view main");
    EXPECT_THAT(shell.calls_starting("navigate_window"),
                ElementsAre("navigate_window main " + std::string(FIRST) +
                            "desktop-auth?code=Code_0123456789-xyz&state=" + std::string(TOKEN)));
    ASSERT_EQ(shell.strip.size(), 2u);
    EXPECT_TRUE(shell.strip[0].shown);
    EXPECT_FALSE(shell.strip[1].shown);
    shell.run_queued_tasks();
    EXPECT_EQ(read_text(config / "server.json"), R"({"url":")" + std::string(FIRST) + R"("})");
}

// Each server's pages may call the commands in their own view only.
TEST_F(ServerViewsTest, EachServersGrantCoversItsOwnViewOnly) {
    start_with(FIRST);
    add_second();
    const std::string first_page = std::string(FIRST) + "channels/me";
    const std::string second_page = std::string(SECOND) + "channels/me";
    EXPECT_TRUE(grants.allows("main", first_page, "allow-set-badge"));
    EXPECT_TRUE(grants.allows("main/2", second_page, "allow-set-badge"));
    EXPECT_FALSE(grants.allows("main", second_page, "allow-set-badge"));
    EXPECT_FALSE(grants.allows("main/2", first_page, "allow-set-badge"));
    // The connect page in the added view may connect, as in the first.
    EXPECT_TRUE(grants.allows("main/2", "velmo-ui://app/index.html", "allow-connect"));

    // A removed server's grant goes with it; its view's next server gets only its own.
    handle_tray_menu(app, "remove-server-2");
    EXPECT_FALSE(grants.allows("main/2", second_page, "allow-set-badge"));
    EXPECT_TRUE(grants.allows("main", first_page, "allow-set-badge"));
}

TEST_F(ServerViewsTest, EachViewsCountAddsUpOnTheLauncherAndShowsOnItsButtonAndInTheTooltip) {
    start_with(FIRST);
    add_second();
    shell.clear_calls();
    ASSERT_TRUE(call("set_badge", R"({"count":2})", "main", std::string(FIRST) + "channels/me"));
    ASSERT_TRUE(call("set_badge", R"({"count":3})", "main/2", std::string(SECOND) + "channels/me"));
    EXPECT_THAT(shell.calls_starting("show_unread"),
                ElementsAre("show_unread 2 Velmo: 2 unread mentions\nfirst.example: 2\nsecond.example: 0",
                            "show_unread 5 Velmo: 5 unread mentions\nfirst.example: 2\nsecond.example: 3"));
    ASSERT_EQ(shell.strip.size(), 2u);
    EXPECT_EQ(shell.strip[0].count, 2u);
    EXPECT_EQ(shell.strip[1].count, 3u);
    EXPECT_EQ(shell.strip[1].accessible_name, "second.example, 3 unread");
}

TEST_F(ServerViewsTest, KeysAndTheStripSwitchAndTheShownServerIsSaved) {
    start_with(FIRST);
    add_second();
    shell.clear_calls();
    const struct {
        std::string_view item;
        const char* view;
        std::string_view server;
    } steps[] = {
        {"show-server-1", "main", FIRST},
        {"next-server", "main/2", SECOND},
        {"next-server", "main", FIRST},
        {"previous-server", "main/2", SECOND},
    };
    for (const auto& step : steps) {
        handle_tray_menu(app, step.item);
        EXPECT_EQ(shell.calls_starting("show_view").back(), std::string("show_view ") + step.view) << step.item;
        EXPECT_EQ(shown_server(app.state.servers)->url_text(), step.server) << step.item;
        shell.run_queued_tasks();
        EXPECT_EQ(read_text(config / "server.json"), R"({"url":")" + std::string(step.server) + R"("})");
    }
    // Nothing at a position without a server.
    shell.clear_calls();
    handle_tray_menu(app, "show-server-3");
    EXPECT_TRUE(shell.calls_starting("show_view").empty());
}

TEST_F(ServerViewsTest, EachViewKeepsToItsServerAndALinkToTheOtherSwitchesToIt) {
    start_with(FIRST);
    add_second();
    handle_tray_menu(app, "show-server-1");
    shell.clear_calls();
    const std::string thread = std::string(SECOND) + "team/pl/abc";
    NavigationRequest own{std::string(FIRST) + "x", false, false, false, "main"};
    EXPECT_EQ(navigation_policy(app, own), NavigationDecision::allow);
    NavigationRequest script{thread, false, false, false, "main"};
    EXPECT_EQ(navigation_policy(app, script), NavigationDecision::refuse);
    EXPECT_TRUE(shell.calls().empty());

    NavigationRequest click{thread, true, true, false, "main"};
    EXPECT_EQ(navigation_policy(app, click), NavigationDecision::refuse);
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main/2"));
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main/2 " + thread));
    EXPECT_TRUE(shell.calls_starting("open_url").empty());
}

TEST_F(ServerViewsTest, RemovingAServerForgetsItsDataAndLeavesTheClientWithOneServer) {
    start_with(FIRST);
    add_second();
    shell.clear_calls();
    handle_tray_menu(app, "remove-server-2");
    EXPECT_THAT(shell.calls_starting("remove_view"), ElementsAre("remove_view main/2 https://second.example"));
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main"));
    EXPECT_TRUE(shell.strip.empty());
    shell.run_queued_tasks();
    EXPECT_FALSE(std::filesystem::exists(config / "servers.json"));
    EXPECT_EQ(read_text(config / "server.json"), R"({"url":")" + std::string(FIRST) + R"("})");
    EXPECT_EQ(shown_server(app.state.servers)->url_text(), FIRST);

    // The first view, emptied, takes the next server added.
    add_second();
    handle_tray_menu(app, "show-server-2");
    handle_tray_menu(app, "remove-server-1");
    shell.clear_calls();
    handle_tray_menu(app, ADD_SERVER_ITEM);
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main"));
    ASSERT_TRUE(connect(app, "main", FIRST));
    page_loaded("main");
    EXPECT_EQ(shell.window_urls.at("main"), std::string(FIRST) + "channels/me");
    EXPECT_EQ(shell.window_urls.at("main/2"), std::string(SECOND) + "channels/me");

    // A server on the host of another listed one leaves the cookies they share.
    handle_tray_menu(app, ADD_SERVER_ITEM);
    ASSERT_TRUE(connect(app, "main/3", "https://second.example:8443/"));
    page_loaded("main/3");
    shell.clear_calls();
    handle_tray_menu(app, "remove-server-3");
    EXPECT_THAT(shell.calls_starting("remove_view"), ElementsAre("remove_view main/3 "));
}

// A server out of sight that cannot be reached is tried again once shown; shown, it gets
// the page about the unreachable server in its own view.
TEST_F(ServerViewsTest, AServerThatFailsOutOfSightIsTriedAgainWhenShown) {
    start_with(FIRST);
    add_second();
    AppEvents events(app, facts);
    const std::string first_page = std::string(FIRST) + "channels/me";
    shell.clear_calls();
    EXPECT_FALSE(events.page_load_failed("main", first_page, LoadFailure::refused, std::nullopt));
    EXPECT_TRUE(shell.calls_starting("navigate_window").empty());

    handle_tray_menu(app, "show-server-1");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main " + first_page));
    EXPECT_TRUE(events.page_load_failed("main", first_page, LoadFailure::refused, std::nullopt));
    EXPECT_EQ(shell.window_urls.at("main"), "velmo-ui://app/unreachable.html");
    EXPECT_EQ(shell.window_urls.at("main/2"), std::string(SECOND) + "channels/me");

    // Its page, left behind when the user switches away, tries again only once it shows: never
    // in the view of the server shown meanwhile.
    handle_tray_menu(app, "show-server-2");
    shell.clear_calls();
    ASSERT_TRUE(call("retry_server", "{}", "main", "velmo-ui://app/unreachable.html"));
    EXPECT_TRUE(shell.calls_starting("navigate_window").empty());
    handle_tray_menu(app, "show-server-1");
    EXPECT_THAT(shell.calls_starting("navigate_window"), ElementsAre("navigate_window main " + first_page));
}

// A server added or put in the place of the one shown whose page does not load is neither
// listed nor saved: the connect page comes back with the reason and the text typed, once.
TEST_F(ServerViewsTest, AServerWhosePageDoesNotLoadIsNeitherListedNorSaved) {
    start_with(FIRST);
    const auto before = file_or_nothing("server.json");
    handle_tray_menu(app, ADD_SERVER_ITEM);
    ASSERT_TRUE(connect(app, "main/2", "127.0.0.1:18081"));
    EXPECT_TRUE(page_failed("main/2", LoadFailure::not_tls));
    EXPECT_EQ(shell.window_urls.at("main/2"), "velmo-ui://app/index.html");
    EXPECT_EQ(shown_view(app), "main/2");
    EXPECT_EQ(shown_server(state.servers)->url_text(), FIRST);
    ASSERT_EQ(shell.strip.size(), 1u);
    shell.run_queued_tasks();
    EXPECT_EQ(file_or_nothing("server.json"), before);
    EXPECT_EQ(file_or_nothing("servers.json"), "(none)");
    auto current = call("current_server", "{}", "main/2", "velmo-ui://app/index.html");
    ASSERT_TRUE(current && current->ok);
    EXPECT_EQ(current->value["url"], "127.0.0.1:18081");
    EXPECT_EQ(current->value["error"], "No connection to 127.0.0.1:18081. " + std::string(NOT_TLS_TEXT));
    EXPECT_EQ(current->value["back_to"], FIRST);
    current = call("current_server", "{}", "main/2", "velmo-ui://app/index.html");
    EXPECT_FALSE(current->value.contains("error")) << "said once";

    // With two listed, "Change server…" to one that fails leaves both files and the strip.
    ASSERT_TRUE(connect(app, "main/2", SECOND));
    page_loaded("main/2");
    shell.run_queued_tasks();
    const auto listed = file_or_nothing("servers.json");
    const auto shown = file_or_nothing("server.json");
    handle_tray_menu(app, CHANGE_ITEM);
    ASSERT_TRUE(connect(app, "main/2", "third.example/team/x"));
    EXPECT_EQ(shell.strip.at(1).tooltip, "second.example");
    EXPECT_TRUE(page_failed("main/2", LoadFailure::name_not_resolved));
    shell.run_queued_tasks();
    EXPECT_EQ(file_or_nothing("servers.json"), listed);
    EXPECT_EQ(file_or_nothing("server.json"), shown);
    EXPECT_EQ(shown_server(state.servers)->url_text(), SECOND);
    EXPECT_EQ(shell.window_urls.at("main/2"), "velmo-ui://app/index.html");
    current = call("current_server", "{}", "main/2", "velmo-ui://app/index.html");
    EXPECT_EQ(current->value["url"], "third.example/team/x");
    EXPECT_EQ(current->value["back"], true);
    EXPECT_EQ(current->value["back_to"], SECOND);

    // Cancel brings the page back afresh with the text, and no reason.
    ASSERT_TRUE(connect(app, "main/2", "third.example"));
    ASSERT_TRUE(call("cancel_connect", "{}", "main/2", "velmo-ui://app/index.html"));
    EXPECT_EQ(shell.window_urls.at("main/2"), "velmo-ui://app/index.html");
    EXPECT_EQ(shown_server(state.servers)->url_text(), SECOND);
    current = call("current_server", "{}", "main/2", "velmo-ui://app/index.html");
    EXPECT_EQ(current->value["url"], "third.example");
    EXPECT_FALSE(current->value.contains("error"));
}

TEST_F(ServerViewsTest, EscapeOnTheAddingPageGoesBackToTheServerShown) {
    start_with(FIRST);
    handle_tray_menu(app, ADD_SERVER_ITEM);
    shell.clear_calls();
    ASSERT_TRUE(call("retry_server", "{}", "main/2", "velmo-ui://app/index.html"));
    EXPECT_THAT(shell.calls_starting("remove_view"), ElementsAre("remove_view main/2 "));
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main"));
    EXPECT_TRUE(shell.strip.empty());
    EXPECT_FALSE(std::filesystem::exists(config / "servers.json"));
}

// The pages of every server listed may use the web's notifications, in whichever view asks;
// the pages of other origins may not.
TEST_F(ServerViewsTest, EveryListedServersPagesMayUseTheWebsNotifications) {
    AppEvents events(app, facts);
    auto answer = [&](std::string_view server, std::string view) {
        return events.permission({{PermissionKind::notifications}, std::string(server) + "channels/me", view}).answer;
    };
    start_with(FIRST);
    EXPECT_EQ(answer(FIRST, "main"), PermissionAnswer::allow);
    EXPECT_EQ(answer(SECOND, "main"), PermissionAnswer::deny);
    add_second();
    for (const auto* view : {"main", "main/2"}) {
        EXPECT_EQ(answer(FIRST, view), PermissionAnswer::allow) << view;
        EXPECT_EQ(answer(SECOND, view), PermissionAnswer::allow) << view;
        EXPECT_EQ(answer("https://third.example/", view), PermissionAnswer::deny) << view;
    }
}

// A saved list grants them all at start, before any server's page has loaded.
TEST_F(ServerViewsTest, ASavedListGrantsEveryServerTheWebsNotificationsAtStart) {
    write_text(config / "servers.json",
               R"({"servers":[")" + std::string(FIRST) + R"(",")" + std::string(SECOND) + R"("]})");
    start_with(SECOND);
    EXPECT_THAT(state.web_notification_origins, ElementsAre("https://first.example", "https://second.example"));
}

TEST_F(ServerViewsTest, ASavedListOpensEveryServerAtStartInItsOwnView) {
    write_text(config / "servers.json",
               R"({"servers":[")" + std::string(FIRST) + R"(",")" + std::string(SECOND) + R"("]})");
    write_text(config / "zoom.json", R"({"level":1.1,"servers":{"https://first.example":1.5}})");
    start_with(SECOND);
    // The server shown last takes the window's first view; the other waits for its page.
    EXPECT_EQ(shell.window_urls.at("main"), std::string(SECOND) + "channels/me");
    EXPECT_TRUE(shell.calls_starting("add_view").empty());
    AppEvents events(app, facts);
    events.page_load("main", PageLoad::committed, std::string(SECOND) + "channels/me");
    EXPECT_TRUE(shell.calls_starting("add_view").empty());
    shell.clear_calls();
    shell.delayed_tasks.clear();
    events.page_load("main", PageLoad::finished, std::string(SECOND) + "channels/me");
    EXPECT_THAT(shell.calls_starting("post_after"),
                ElementsAre("post_after " + std::to_string(OTHER_SERVERS_AFTER_PAGE.count())));
    EXPECT_TRUE(shell.calls_starting("add_view").empty());
    shell.delayed_tasks.at(0)();
    EXPECT_EQ(shell.views.at("main/2").url, std::string(FIRST) + "channels/me");
    EXPECT_THAT(shell.calls_starting("add_view"), ::testing::SizeIs(1));
    // The strip hears of the new view, to show its icon.
    const auto calls = shell.calls();
    const auto added = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.starts_with("add_view"); });
    EXPECT_NE(std::find_if(added, calls.end(), [](const auto& c) { return c.starts_with("set_server_strip"); }),
              calls.end());
    events.page_load("main", PageLoad::finished, std::string(SECOND) + "channels/me");
    EXPECT_THAT(shell.calls_starting("post_after"), ::testing::SizeIs(1));  // none waits now
    EXPECT_THAT(shell.calls_starting("add_view"), ::testing::SizeIs(1));
    EXPECT_DOUBLE_EQ(*shell.windows.at(0).zoom, 1.1);
    EXPECT_DOUBLE_EQ(*shell.views.at("main/2").zoom, 1.5);
    ASSERT_EQ(shell.strip.size(), 2u);
    EXPECT_EQ(shell.strip[0].view, "main/2");
    EXPECT_TRUE(shell.strip[1].shown);
    std::vector<std::string> tray_ids;
    for (const auto& item : shell.trays.at(0).menu) tray_ids.push_back(item.id);
    EXPECT_NE(std::find(tray_ids.begin(), tray_ids.end(), ADD_SERVER_ITEM), tray_ids.end());

    // A notification from the server not shown shows it when clicked.
    ASSERT_TRUE(call("notify", R"({"title":"t","body":"b"})", "main/2", std::string(FIRST) + "channels/me"));
    shell.run_queued_tasks();
    ASSERT_FALSE(shell.notifications.empty());
    EXPECT_EQ(shell.notifications.back().click_item, "show-server-at-https://first.example");
    handle_tray_menu(app, shell.notifications.back().click_item);
    EXPECT_EQ(shown_server(app.state.servers)->url_text(), FIRST);
}

// The servers not shown do not wait for a page that never loads, nor when the user turns to
// one of them.
TEST_F(ServerViewsTest, TheServersNotShownWaitAtMostAFewSecondsOrUntilTheUserTurnsToThem) {
    write_text(config / "servers.json",
               R"({"servers":[")" + std::string(FIRST) + R"(",")" + std::string(SECOND) + R"("]})");
    write_text(config / "server.json", R"({"url":")" + std::string(SECOND) + R"("})");
    ASSERT_TRUE(setup_application(app));
    EXPECT_TRUE(shell.calls_starting("add_view").empty());
    const auto delays = shell.calls_starting("post_after");
    const auto latest = std::find(delays.begin(), delays.end(),
                                  "post_after " + std::to_string(OTHER_SERVERS_LATEST.count()));
    ASSERT_NE(latest, delays.end());
    auto open_at_the_latest = shell.delayed_tasks.at(static_cast<std::size_t>(latest - delays.begin()));

    // The user turns to the first server: its view is made, then shown.
    handle_tray_menu(app, "show-server-1");
    EXPECT_EQ(shell.views.at("main/2").url, std::string(FIRST) + "channels/me");
    EXPECT_THAT(shell.calls_starting("show_view"), ElementsAre("show_view main/2"));
    open_at_the_latest();
    EXPECT_THAT(shell.calls_starting("add_view"), ::testing::SizeIs(1));
}

TEST_F(ServerViewsTest, UpdatesComeFromTheFirstServerListedOrThePolicysServer) {
    start_with(FIRST);
    EXPECT_EQ(update_server(app)->url_text(), FIRST);
    add_second();
    EXPECT_EQ(update_server(app)->url_text(), FIRST);  // the second is shown
    handle_tray_menu(app, "move-down-server-1");
    EXPECT_EQ(update_server(app)->url_text(), SECOND);
    facts.policy.servers = {"https://org.example/"};
    EXPECT_EQ(update_server(app)->url_text(), "https://org.example/");
}

TEST_F(ServerViewsTest, TheTrayOffersAddingOnceASecondServerIsListed) {
    start_with(FIRST);
    handle_tray_menu(app, ADD_SERVER_ITEM);
    EXPECT_TRUE(shell.calls_starting("set_menu_item add-server").empty());  // still one server
    ASSERT_TRUE(connect(app, "main/2", SECOND));
    EXPECT_TRUE(shell.calls_starting("set_menu_item add-server").empty());  // not listed yet
    page_loaded("main/2");
    EXPECT_THAT(shell.calls_starting("set_menu_item add-server"),
                ::testing::Contains("set_menu_item add-server Add server\u2026 enabled in_tray"));
}

// Every server keeps its own zoom level once several are listed; the connect page for a new
// one starts at the common level and saves nothing.
TEST_F(ServerViewsTest, EachServerKeepsItsOwnZoom) {
    write_text(config / "zoom.json", R"({"level":1.25})");
    start_with(FIRST);
    EXPECT_DOUBLE_EQ(*shell.windows.at(0).zoom, 1.25);
    handle_tray_menu(app, ADD_SERVER_ITEM);
    EXPECT_DOUBLE_EQ(*shell.views.at("main/2").zoom, 1.25);
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main/2", ZoomRequest::in, 1.25), 1.5);
    EXPECT_EQ(read_text(config / "zoom.json"), R"({"level":1.25})");
    ASSERT_TRUE(connect(app, "main/2", SECOND));
    page_loaded("main/2");

    EXPECT_DOUBLE_EQ(handle_zoom(app, "main/2", ZoomRequest::in, 1.25), 1.5);
    EXPECT_DOUBLE_EQ(handle_zoom(app, "main", ZoomRequest::reset, 1.25), 1.0);
    saved.flush();
    EXPECT_EQ(read_text(config / "zoom.json"),
              R"({"level":1.25,"servers":{"https://first.example":1.0,"https://second.example":1.5}})");

    // A server put in the place of the one shown brings its own level to the view.
    shell.clear_calls();
    handle_tray_menu(app, CHANGE_ITEM);
    ASSERT_TRUE(connect(app, "main/2", "https://third.example/"));
    EXPECT_THAT(shell.calls_starting("set_view_zoom"), ElementsAre("set_view_zoom main/2 1.25"));
}

TEST_F(ServerViewsTest, WithOneServerNothingOfTheListShows) {
    start_with(FIRST);
    EXPECT_TRUE(shell.calls_starting("add_view").empty());
    EXPECT_TRUE(shell.calls_starting("set_server_strip").empty());
    EXPECT_TRUE(shell.calls_starting("set_menu_item add-server").empty());
    ASSERT_TRUE(call("set_badge", R"({"count":4})", "main", std::string(FIRST) + "channels/me"));
    EXPECT_THAT(shell.calls_starting("show_unread"), ElementsAre("show_unread 4 Velmo: 4 unread mentions"));
    // Adding is offered in the window's menu alone, after "Change server…".
    const auto& tray = shell.trays.at(0);
    ASSERT_EQ(tray.window_only_items.size(), 1u);
    EXPECT_EQ(tray.window_only_items[0].first, CHANGE_ITEM);
    EXPECT_EQ(tray.window_only_items[0].second.id, ADD_SERVER_ITEM);
}

TEST_F(ServerViewsTest, LockedServersOfferNoAddingOrRemoving) {
    facts.policy = Policy{{std::string(FIRST), std::string(SECOND)}, true};
    start_with(FIRST);
    ASSERT_EQ(shell.strip.size(), 2u);
    for (const auto& button : shell.strip) EXPECT_TRUE(button.confirmed_item.empty());
    EXPECT_TRUE(shell.trays.at(0).window_only_items.empty());
    EXPECT_FALSE(add_server_page(app));
    handle_tray_menu(app, "remove-server-2");
    EXPECT_TRUE(shell.calls_starting("remove_view").empty());
}

}  // namespace
}  // namespace velmo
