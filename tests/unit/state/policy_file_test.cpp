/*
 * Checks how a policy, the settings an administrator fixes, goes from JSON text to a Policy value
 * or an error. The first tests give read_policy text directly, the next put a real file behind
 * load_policy and describe_policy_file, and the last uses load_administrators_policy, which also
 * looks at who could change the file. All of them compare whole Policy values or parts of the
 * error text. An absent file counts as the empty policy, while one that is there but cannot be
 * used is an error. The last test changes owners and permissions on disk, so it skips itself where
 * it lacks the rights.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "base/administrators_path.hpp"
#include "state/policy_file.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::write_text;

// A text that must be read and the policy it must give. The name appears only in failure messages.
struct Accepted {
    std::string_view name;
    std::string_view text;
    Policy want;
};

TEST(PolicyReader, ReadsEveryMember) {
    // The wanted policies are filled by position: servers, lock_servers, updates off,
    // certificates. So {{}, false, true} is no servers, not locked, updates off. Members left out
    // keep their defaults, which is why "updates": "on" and "lock_servers": false both want {}.
    const Accepted cases[] = {
        {"empty object fixes nothing", "{}", {}},
        {"one server, normalised", R"({"servers": ["chat.example.org/"]})", {{"https://chat.example.org/"}}},
        {"several servers in order", R"({"servers": ["https://a.example", "https://b.example:8443"]})",
         {{"https://a.example/", "https://b.example:8443/"}}},
        {"an empty server list", R"({"servers": []})", {}},
        {"locked", R"({"lock_servers": true})", {{}, true}},
        {"not locked", R"({"lock_servers": false})", {}},
        {"updates off", R"({"updates": "off"})", {{}, false, true}},
        {"updates on", R"({"updates": "on"})", {}},
        {"certificates", R"({"certificates": ["/etc/ssl/org-ca.pem", "/usr/local/share/ca/b.pem"]})",
         {{}, false, false, {"/etc/ssl/org-ca.pem", "/usr/local/share/ca/b.pem"}}},
        {"all together",
         R"({"servers": ["https://chat.example.org"], "lock_servers": true, "updates": "off",
             "certificates": ["/etc/ssl/org-ca.pem"]})",
         {{"https://chat.example.org/"}, true, true, {"/etc/ssl/org-ca.pem"}}},
        {"byte-order mark free whitespace", " \n{ \"lock_servers\" : true }\n", {{}, true}},
    };
    for (const auto& c : cases) {
        auto read = read_policy(c.text);
        // This has to be an ASSERT, since the next line takes the value, which is there only after
        // a successful read.
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
        EXPECT_EQ(read.value(), c.want) << c.name;
    }
}

// A text that must be refused. error_mentions is only a part of the message, so the words around
// it may change without breaking the test.
struct Refused {
    std::string_view name;
    std::string_view text;
    std::string_view error_mentions;
};

TEST(PolicyReader, RefusesWhatDoesNotFollowTheFormat) {
    // The cases go from the whole text to its members: first what is not JSON, then JSON that is
    // no object, then unknown members and wrong types. A refused server address is quoted between
    // the member's name and the reason, so the empty address leaves nothing between the two colons
    // in "\"servers\": : ".
    const Refused cases[] = {
        {"empty file", "", "not JSON"},
        {"broken JSON", R"({"servers": [)", "not JSON"},
        {"trailing text", R"({} {})", "not JSON"},
        {"a list", R"([])", "one JSON object"},
        {"a string", R"("https://chat.example.org")", "one JSON object"},
        {"unknown member", R"({"lock_server": true})", "unknown member \"lock_server\""},
        {"servers as a string", R"({"servers": "https://chat.example.org"})", "\"servers\" must be a list"},
        {"servers with a number", R"({"servers": [1]})", "\"servers\" must be a list"},
        {"servers with an unusable address", R"({"servers": ["http://chat.example.org"]})",
         "\"servers\": http://chat.example.org: "},
        {"servers with an empty address", R"({"servers": [""]})", "\"servers\": : "},
        {"lock as a string", R"({"lock_servers": "true"})", "\"lock_servers\" must be true or false"},
        {"lock as a number", R"({"lock_servers": 1})", "\"lock_servers\" must be true or false"},
        {"updates as a boolean", R"({"updates": false})", "\"updates\" must be \"on\" or \"off\""},
        {"updates in capitals", R"({"updates": "OFF"})", "\"updates\" must be \"on\" or \"off\""},
        {"certificates as a string", R"({"certificates": "/etc/ssl/org-ca.pem"})", "\"certificates\" must be"},
        {"relative certificate path", R"({"certificates": ["org-ca.pem"]})", "\"certificates\" must be"},
        {"certificate path as a number", R"({"certificates": [7]})", "\"certificates\" must be"},
    };
    for (const auto& c : cases) {
        auto read = read_policy(c.text);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_NE(read.error().find(c.error_mentions), std::string::npos) << c.name << ": " << read.error();
    }
}

TEST(PolicyReader, WhatIsPrintedReadsBackAsTheSamePolicy) {
    // Each member differs from its default here, so one that policy_json left out would come back
    // as the default and make the two unequal.
    const Policy policy{{"https://chat.example.org/"}, true, true, {"/etc/ssl/org-ca.pem"}};
    EXPECT_EQ(read_policy(policy_json(policy)).value(), policy);
    EXPECT_EQ(read_policy(policy_json(Policy{})).value(), Policy{});
}

class PolicyFileTest : public testing::AppTest {
protected:
    // Only the path is set up. The test of the absent file relies on nothing being written there.
    std::filesystem::path file = folder / "policies.json";
};

TEST_F(PolicyFileTest, AnAbsentFileIsTheEmptyPolicy) {
    auto loaded = load_policy(file);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value(), Policy{});
    EXPECT_NE(describe_policy_file(file, loaded).find("No policy is in force"), std::string::npos);
}

TEST_F(PolicyFileTest, AFileIsReadAndDescribed) {
    write_text(file, R"({"servers": ["chat.example.org"], "updates": "off"})");
    auto loaded = load_policy(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // The parentheses around the Policy keep the preprocessor from taking the commas inside the
    // braces as further macro arguments.
    EXPECT_EQ(loaded.value(), (Policy{{"https://chat.example.org/"}, false, true, {}}));
    const auto text = describe_policy_file(file, loaded);
    EXPECT_NE(text.find(file.string()), std::string::npos);
    EXPECT_NE(text.find(R"("updates": "off")"), std::string::npos);
}

TEST_F(PolicyFileTest, AnUnreadableFileIsRefused) {
    // A folder in the file's place cannot be read as a file even by root, whom missing read
    // permission would not stop.
    std::filesystem::create_directories(file);
    auto loaded = load_policy(file);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(describe_policy_file(file, loaded),
              "the policy file " + file.string() + " is ignored: it cannot be read\n");
}

// The administrator's file and the authorities it names are refused where anyone else could
// change them or a folder above them. Needs root and a build folder that is root's alone.
TEST(AdministratorsPolicyTest, OnlyFilesNoOneButTheAdministratorCanChangeAreInForce) {
    namespace fs = std::filesystem;
    // The folder is made beside the test program, not in the system's temporary folder, because
    // the folders above the file count too and that one is usually writable by everyone.
    testing::TempFolder temp{fs::read_symlink("/proc/self/exe").parent_path()};
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // Root is needed for the chown calls below. The second condition tries the check on the folder
    // itself: if a folder above it already fails, each case would be refused for that reason.
    if (::geteuid() != 0 || !open_administrators_path(temp.path(), "{}").ok()) {
        GTEST_SKIP() << "needs root and a build folder whose folders from / down are root's alone";
    }
    // Any user id other than root's would do.
    constexpr uid_t NOBODY = 65534;
    const auto policy = temp.path() / "velmo" / "policies.json";
    const auto authority = temp.path() / "authorities" / "org-ca.pem";
    const auto missing = temp.path() / "authorities" / "missing.pem";
    // change spoils one thing after the files are in order, authorities fill the "certificates"
    // list, and refused is the path the error must name.
    struct Case {
        std::string_view name;
        std::function<void()> change;
        std::vector<fs::path> authorities;
        std::optional<fs::path> refused;  // nullopt: in force
    };
    const Case cases[] = {
        {"the administrator's files", [] {}, {authority}, std::nullopt},
        {"a missing authority in the administrator's folder", [] {}, {missing}, std::nullopt},
        {"a file others may write", [&] { fs::permissions(policy, fs::perms::others_write, fs::perm_options::add); },
         {}, policy},
        {"a folder the group may write",
         [&] { fs::permissions(policy.parent_path(), fs::perms::group_write, fs::perm_options::add); }, {},
         policy.parent_path()},
        {"a file of another user", [&] { ASSERT_EQ(::chown(policy.c_str(), NOBODY, 0), 0); }, {}, policy},
        {"a link to the administrator's file",
         [&] {
             // The real file stays root's and unchanged, so only the link in its place can be the
             // reason for the refusal.
             fs::rename(policy, temp.path() / "real.json");
             fs::create_symlink(temp.path() / "real.json", policy);
         },
         {}, policy},
        {"an authority of another user", [&] { ASSERT_EQ(::chown(authority.c_str(), NOBODY, 0), 0); }, {authority},
         authority},
        {"a missing authority where others may make it",
         [&] { fs::permissions(missing.parent_path(), fs::perms::others_write, fs::perm_options::add); }, {missing},
         missing.parent_path()},
    };
    for (const auto& c : cases) {
        // Each case starts from new folders, since the one before may have left another owner,
        // wider permissions or a link.
        fs::remove_all(policy.parent_path());
        fs::remove_all(authority.parent_path());
        write_text(authority, "not read here");
        std::string authorities;
        for (const auto& path : c.authorities) authorities += (authorities.empty() ? "\"" : ", \"") + path.string() + "\"";
        write_text(policy, R"({"updates": "off", "certificates": [)" + authorities + "]}");
        // The permissions are set explicitly so that the umask cannot decide the outcome. This
        // comes before change, which would otherwise be undone.
        for (const auto& folder : {policy.parent_path(), authority.parent_path()}) {
            fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        }
        c.change();
        auto loaded = load_administrators_policy(policy);
        if (!c.refused) {
            ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error();
            // An absent file would also load without error, but as the empty policy with updates
            // on. This shows that the file was really read.
            EXPECT_TRUE(loaded.value().updates_off) << c.name;
            continue;
        }
        ASSERT_FALSE(loaded.ok()) << c.name;
        // The whole message is compared, so blaming the file when its folder is at fault fails
        // too.
        EXPECT_EQ(loaded.error(), c.refused->string() + " can be changed by users other than the administrator")
            << c.name;
    }
    EXPECT_EQ(load_administrators_policy(temp.path() / "absent.json").value(), Policy{});
}

}  // namespace
}  // namespace velmo
