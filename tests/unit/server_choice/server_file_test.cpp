#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "app_fixture.hpp"
#include "base/log.hpp"
#include "fake_shell.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_json.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::FakeShell;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::string default_url() { return default_server()->url_text(); }
std::string compact(const std::string& url) { return R"({"url":")" + url + R"("})"; }
std::string os_text(int error) { return std::error_code(error, std::system_category()).message(); }

class ServerFileTest : public testing::AppTest {
protected:
    ServerFileTest() { facts.config_dir = config; }

    // Each load is a start of its own: it reads the disk afresh, and what it writes is on
    // disk when it returns.
    std::optional<std::string> loaded_url() {
        SavedFiles run_files(shell);
        App run{shell, shell, facts, config_record, state, grants, command_table(), updates, run_files};
        auto server = load_server(run);
        run_files.flush();
        return server ? std::optional(server->url_text()) : std::nullopt;
    }
    Result<void> save_now(const std::optional<ServerOrigin>& server) {
        auto saved_server = save_server(app, server);
        saved.flush();
        return saved_server;
    }
    ServerOrigin origin(std::string_view text) { return normalize_server_url(text).value(); }

    std::filesystem::path config = temp.path() / "config" / "velmo";
    std::filesystem::path file = config / "server.json";
};

TEST_F(ServerFileTest, ThePathIsServerJsonInTheConfigurationFolder) {
    EXPECT_EQ(server_file_path(app), file);
    facts.config_dir.reset();
    EXPECT_EQ(server_file_path(app), std::nullopt);
}

TEST_F(ServerFileTest, WithoutAFileTheDefaultIsLoadedAndNoFileIsMade) {
    EXPECT_EQ(loaded_url(), default_url());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ServerFileTest, WithoutAConfigurationFolderTheDefaultIsLoaded) {
    facts.config_dir.reset();
    EXPECT_EQ(loaded_url(), default_url());
}

// The administrator's servers stand in for the built-in default; locked, they also stand
// in for the user's own choice, which stays in its file.
TEST_F(ServerFileTest, ThePolicysFirstServerIsPresetAndWhenLockedWins) {
    const std::string saved = "https://own.example.com/";
    const struct {
        const char* name;
        bool with_file;
        std::vector<std::string> servers;
        bool locked;
        std::string want;
    } cases[] = {
        {"no choice, preset", false, {"https://org.example/", "https://b.example/"}, false, "https://org.example/"},
        {"no choice, locked", false, {"https://org.example/"}, true, "https://org.example/"},
        {"own choice kept", true, {"https://org.example/"}, false, saved},
        {"own choice overruled", true, {"https://org.example/"}, true, "https://org.example/"},
        {"locked without servers keeps the choice", true, {}, true, saved},
        {"locked without servers or choice", false, {}, true, default_url()},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        if (c.with_file) {
            std::filesystem::create_directories(config);
            write_text(file, compact(saved));
        }
        facts.policy = Policy{c.servers, c.locked};
        EXPECT_EQ(loaded_url(), c.want) << c.name;
        EXPECT_EQ(std::filesystem::exists(file), c.with_file) << c.name;
    }
}

// Every file that cannot be used yields the default and is left exactly as it was.
TEST_F(ServerFileTest, UnusableFilesYieldTheDefaultAndStayUntouched) {
    struct Case {
        std::string_view name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"only whitespace", " \n\t"},
        {"not JSON", "https://chat.example.com/"},
        {"truncated", R"({"url":"https://chat.example.com/")"},
        {"no url member", R"({"server":"https://chat.example.com/"})"},
        {"empty object", "{}"},
        {"url is a number", R"({"url":5})"},
        {"url is null", R"({"url":null})"},
        {"url is an object", R"({"url":{"url":"https://chat.example.com/"}})"},
        {"url is an array", R"({"url":["https://chat.example.com/"]})"},
        {"second url member", R"({"url":"https://chat.example.com/","url":"https://other.example.com/"})"},
        {"second url member, same value", R"({"url":"https://chat.example.com/","url":"https://chat.example.com/"})"},
        {"second url member, not a string", R"({"url":"https://chat.example.com/","url":1})"},
        {"text after the value", R"({"url":"https://chat.example.com/"}x)"},
        {"second value after the first", R"({"url":"https://chat.example.com/"}{})"},
        {"comment after the value", R"({"url":"https://chat.example.com/"}//)"},
        {"top-level string", R"("https://chat.example.com/")"},
        {"empty array", "[]"},
        {"array of two", R"(["https://chat.example.com/","https://other.example.com/"])"},
        {"array holding a number", "[1]"},
        {"array holding an object", R"([{"url":"https://chat.example.com/"}])"},
        {"invalid UTF-8 in the value", "{\"url\":\"https://chat.example.com/\xff\"}"},
        {"invalid UTF-8 in another member", "{\"note\":\"\xc3\x28\",\"url\":\"https://chat.example.com/\"}"},
        {"encoded surrogate", "{\"url\":\"https://chat.example.com/\xed\xa0\x80\"}"},
        {"byte order mark", "\xEF\xBB\xBF{\"url\":\"https://chat.example.com/\"}"},
        {"empty url", R"({"url":""})"},
        {"plain http to a foreign host", R"({"url":"http://chat.example.com/"})"},
        {"foreign scheme", R"({"url":"ftp://chat.example.com/"})"},
        {"credentials", R"({"url":"https://me:secret@chat.example.com/"})"},
        {"not an address", R"({"url":"https://exa mple.com/"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(file, c.content);
        EXPECT_EQ(loaded_url(), default_url());
        EXPECT_EQ(read_text(file), c.content);
    }
}

// A hand-edited value is cleaned up by the address rules; the file itself is not rewritten.
TEST_F(ServerFileTest, UsableFilesYieldTheCleanOriginAndStayUntouched) {
    struct Case {
        std::string_view name;
        std::string content;
        std::string want;
    };
    const Case cases[] = {
        {"compact form", compact("https://chat.example.com/"), "https://chat.example.com/"},
        {"whitespace around", " \r\n{ \"url\" : \"https://chat.example.com/\" }\n\t ", "https://chat.example.com/"},
        {"path", R"({"url":"https://chat.example.com/channels/me"})", "https://chat.example.com/"},
        {"query and fragment", R"({"url":"https://chat.example.com/?a=1#b"})", "https://chat.example.com/"},
        {"upper case", R"({"url":"HTTPS://Chat.EXAMPLE.com"})", "https://chat.example.com/"},
        {"no scheme", R"({"url":"chat.example.com:8443/x"})", "https://chat.example.com:8443/"},
        {"default port written", R"({"url":"https://chat.example.com:443/"})", "https://chat.example.com/"},
        {"loopback over http", R"({"url":"http://localhost:3000/x"})", "http://localhost:3000/"},
        {"escaped characters", R"({"url":"https:\/\/chat.example.com\u002f"})", "https://chat.example.com/"},
        {"array form", R"(["https://chat.example.com/"])", "https://chat.example.com/"},
        {"extra members", R"({"theme":"dark","url":"https://chat.example.com/","more":{"url":[1,{"url":2}]}})",
         "https://chat.example.com/"},
        {"url in a nested member only counts once", R"({"a":{"url":"x"},"url":"https://chat.example.com/"})",
         "https://chat.example.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(file, c.content);
        EXPECT_EQ(loaded_url(), c.want);
        EXPECT_EQ(read_text(file), c.content);
    }
}

TEST_F(ServerFileTest, TheDefaultItselfIsReturnedWithoutRewritingTheFile) {
    // Written without the final "/" so that a rewrite would show.
    auto content = R"({"url":")" + default_server()->origin_text() + R"("})";
    write_text(file, content);
    EXPECT_EQ(loaded_url(), default_url());
    EXPECT_EQ(read_text(file), content);
}

TEST_F(ServerFileTest, EveryWrittenFormOfARetiredAddressMovesToTheDefault) {
    auto retired = retired_servers();
    ASSERT_FALSE(retired.empty());
    auto host = retired.front().url().host();
    std::string upper_host;
    for (char c : host) upper_host += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::string spellings[] = {
        "https://" + host,
        "https://" + host + "/",
        "https://" + host + ":443/",
        "HTTPS://" + upper_host + "/channels/me?x=1#y",
        host,
        host + "/login",
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling);
        write_text(file, R"({"url":")" + spelling + R"(","other":1})");
        EXPECT_EQ(loaded_url(), default_url());
        EXPECT_EQ(read_text(file), compact(default_url()));
    }
}

TEST_F(ServerFileTest, SavingWritesTheCompactFormAndCreatesTheFolders) {
    auto old_mask = ::umask(022);
    auto saved = save_now(origin("HTTPS://Chat.Example.com:8443/path"));
    ::umask(old_mask);
    ASSERT_TRUE(saved) << saved.error();

    EXPECT_EQ(read_text(file), R"({"url":"https://chat.example.com:8443/"})");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0644));
    EXPECT_EQ(std::filesystem::status(config).permissions(), std::filesystem::perms(0755));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config), {}), 1);
    EXPECT_EQ(loaded_url(), "https://chat.example.com:8443/");
}

TEST_F(ServerFileTest, SavingReplacesAFileAndDropsItsOtherMembers) {
    write_text(file, R"({"theme":"dark","url":"https://old.example.com/"})");
    ASSERT_TRUE(save_now(origin("http://[::1]:8065")));
    EXPECT_EQ(read_text(file), R"({"url":"http://[::1]:8065/"})");
}

TEST_F(ServerFileTest, DeletingRemovesTheFileAndAMissingFileIsNoFailure) {
    write_text(file, compact("https://chat.example.com/"));
    auto deleted = save_now(std::nullopt);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_TRUE(save_now(std::nullopt));
    facts.config_dir = temp.path() / "missing";
    EXPECT_TRUE(save_now(std::nullopt));
}

TEST_F(ServerFileTest, SaveAndDeleteFailuresCarryTheirTexts) {
    struct Case {
        std::string_view name;
        std::optional<std::filesystem::path> folder;
        std::function<void(const std::filesystem::path&)> prepare;  // given the folder
        bool deleting;
        std::string want;
    };
    auto nothing = [](const std::filesystem::path&) {};
    auto folder_is_a_file = [](const std::filesystem::path& folder) { write_text(folder, "x"); };
    auto file_is_a_folder = [](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "server.json" / "inside");
    };
    auto parent_is_a_file = [](const std::filesystem::path& folder) { write_text(folder.parent_path(), "x"); };
    const Case cases[] = {
        {"save without a configuration folder", std::nullopt, nothing, false, std::string(NO_CONFIGURATION_FOLDER)},
        {"delete without a configuration folder", std::nullopt, nothing, true, std::string(NO_CONFIGURATION_FOLDER)},
        {"folder cannot be created: a file is in the way", temp.path() / "blocked", folder_is_a_file, false,
         os_text(ENOTDIR)},
        {"folder cannot be created: a parent is a file", temp.path() / "plain" / "velmo", parent_is_a_file, false,
         os_text(ENOTDIR)},
        {"file cannot be written", temp.path() / "dir-in-the-way", file_is_a_folder, false, os_text(EISDIR)},
        {"file cannot be deleted", temp.path() / "dir-to-delete", file_is_a_folder, true, os_text(EISDIR)},
    };
    // Without a folder the call fails at once; a failed write is told in the log.
    std::vector<std::string> logged;
    set_log_sink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        facts.config_dir = c.folder;
        if (c.folder) c.prepare(*c.folder);
        auto result = save_now(c.deleting ? std::nullopt : std::optional(origin("chat.example.com")));
        const auto told = result ? (logged.empty() ? std::string() : logged.front()) : result.error();
        EXPECT_EQ(told, c.folder ? "cannot save the server choice: " + c.want : c.want);
    }
    set_log_sink({});
}

// A writer killed at any moment leaves the old or the new choice, never an empty or torn file.
TEST_F(ServerFileTest, AWriterKilledAtAnyPointLeavesTheOldOrTheNewServer) {
    const std::string servers[] = {"https://old.example.com/", "https://new-and-longer.example.com:8443/"};
    ASSERT_TRUE(save_now(origin(servers[0])));
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    std::uniform_int_distribution<int> pause_us(0, 3000);

    for (int round = 0; round < 150; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto first = origin(servers[(round + 1) % 2]);
            auto second = origin(servers[round % 2]);
            for (;;) {
                (void)save_now(first);
                (void)save_now(second);
            }
        }
        ::usleep(static_cast<useconds_t>(pause_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        auto text = read_text(file);
        ASSERT_TRUE(text) << "round " << round;
        auto url = read_server_json(*text);
        ASSERT_TRUE(url) << "round " << round << ": " << *text;
        EXPECT_TRUE(*url == servers[0] || *url == servers[1]) << *url;
    }
}

TEST(ServerJsonTest, TheWrittenFormIsCompactWithoutALineBreak) {
    EXPECT_EQ(write_server_json("https://chat.example.com/"), R"({"url":"https://chat.example.com/"})");
    EXPECT_EQ(read_server_json(write_server_json("http://[::1]:3000/")), "http://[::1]:3000/");
}

}  // namespace
}  // namespace velmo
