#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_list_file.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::read_text;
using testing::write_text;

ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

std::vector<std::string> urls(const ServerList& list) {
    std::vector<std::string> texts;
    for (const auto& server : list.servers) texts.push_back(server.origin.url_text());
    return texts;
}

class ServerListFileTest : public testing::AppTest {
protected:
    ServerListFileTest() {
        set_log_sink([this](LogLevel, std::string_view line) {
            std::lock_guard lock(mutex);
            logged.emplace_back(line);
        });
    }
    ~ServerListFileTest() override { set_log_sink({}); }

    void save_choice(std::string_view server) {
        std::filesystem::create_directories(config);
        write_text(server_file, R"({"url":")" + origin(server).url_text() + R"("})");
    }

    std::filesystem::path config = *facts.config_dir;
    std::filesystem::path server_file = config / "server.json";
    std::filesystem::path list_file = config / "servers.json";
    std::mutex mutex;
    std::vector<std::string> logged;
};

TEST_F(ServerListFileTest, TheListFileIsReadStrictly) {
    EXPECT_EQ(read_server_list_json(R"({"servers":["a.example","https://B.example:443/x"]})")->size(), 2u);
    const std::string unusable[] = {
        "",
        "[]",
        R"({"servers":[]})",
        R"({"servers":"https://a.example/"})",
        R"({"servers":["https://a.example/",1]})",
        R"({"servers":["https://a.example/","ftp://b.example/"]})",
        R"({"servers":["https://a.example/","https://a.example:443/"]})",
        R"({"servers":["https://a.example/"]}x)",
        "{\"servers\":[\"https://a.example/\xff\"]}",
    };
    for (const auto& text : unusable) EXPECT_EQ(read_server_list_json(text), std::nullopt) << text;
}

// One server is today's client: its files alone, whatever is done with the list.
TEST_F(ServerListFileTest, OneServerWritesNoListFileAndLeavesServerJsonAsItWas) {
    save_choice("https://own.example");
    const auto before = read_text(server_file);
    auto list = load_server_list(app);
    EXPECT_EQ(urls(list), std::vector<std::string>{"https://own.example/"});
    ASSERT_TRUE(save_server_list(app, list));
    saved.flush();
    EXPECT_FALSE(std::filesystem::exists(list_file));
    EXPECT_EQ(read_text(server_file), before);
}

TEST_F(ServerListFileTest, TwoServersAreWrittenInOrderAndReadBackWithTheSavedOneShown) {
    save_choice("https://b.example");
    auto list = load_server_list(app);
    add_server(list, origin("https://a.example"));
    move_server(list, 1, MoveDirection::up);
    ASSERT_TRUE(save_server_list(app, list));
    saved.flush();
    EXPECT_EQ(read_text(list_file), R"({"servers":["https://a.example/","https://b.example/"]})");

    auto again = load_server_list(app);
    EXPECT_EQ(urls(again), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(again.shown, 1u);  // server.json names b

    // Down to one server, the list file goes and server.json alone remains.
    remove_server(again, 0);
    ASSERT_TRUE(save_server_list(app, again));
    saved.flush();
    EXPECT_FALSE(std::filesystem::exists(list_file));
}

// An older client that changed server.json keeps its choice: the server joins the list.
TEST_F(ServerListFileTest, AServerSavedOutsideTheListIsAddedAndShown) {
    std::filesystem::create_directories(config);
    write_text(list_file, R"({"servers":["https://a.example/","https://b.example/"]})");
    save_choice("https://c.example");
    auto list = load_server_list(app);
    EXPECT_EQ(urls(list), (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/"}));
    EXPECT_EQ(list.shown, 2u);
}

TEST_F(ServerListFileTest, AMalformedListIsToldAndServerJsonAloneIsUsed) {
    std::filesystem::create_directories(config);
    const std::string broken = R"({"servers":["https://a.example/",)";
    write_text(list_file, broken);
    save_choice("https://own.example");
    auto list = load_server_list(app);
    EXPECT_EQ(urls(list), std::vector<std::string>{"https://own.example/"});
    EXPECT_EQ(read_text(list_file), broken);
    std::lock_guard lock(mutex);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("servers.json"), std::string::npos);
}

TEST_F(ServerListFileTest, ThePolicysPresetFillsTheListAndLockedIsNeverWritten) {
    facts.policy = Policy{{"https://org-a.example/", "https://org-b.example/"}, false};
    auto list = load_server_list(app);
    EXPECT_EQ(urls(list), (std::vector<std::string>{"https://org-a.example/", "https://org-b.example/"}));
    EXPECT_EQ(list.shown, 0u);

    // The user's own choice joins the preset.
    ASSERT_TRUE(save_server(app, origin("https://own.example")));
    EXPECT_EQ(urls(load_server_list(app)).size(), 3u);

    // Locked: the preset alone, and nothing is written.
    facts.policy.lock_servers = true;
    list = load_server_list(app);
    EXPECT_EQ(urls(list), (std::vector<std::string>{"https://org-a.example/", "https://org-b.example/"}));
    add_server(list, origin("https://other.example"));
    ASSERT_TRUE(save_server_list(app, list));
    saved.flush();
    EXPECT_FALSE(std::filesystem::exists(list_file));

    // A single preset server unlocked is today's preset: the saved choice alone.
    facts.policy = Policy{{"https://org-a.example/"}, false};
    EXPECT_EQ(urls(load_server_list(app)), std::vector<std::string>{"https://own.example/"});
}

}  // namespace
}  // namespace velmo
