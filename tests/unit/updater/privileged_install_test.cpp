// The install through the authorisation program, as an ordinary user whose bundle lies in a
// folder only the administrator may write. Runs where the test build names the tests'
// stand-in for pkexec and trusts the test-only update key, and the tests run as root (to
// make the stand-in setuid and to become an ordinary user); skipped elsewhere.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "archive_bytes.hpp"
#include "base/config.hpp"
#include "minisign_signer.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/install_update.hpp"
#include "updater/privileged_install.hpp"
#include "updater/privileged_chain.hpp"
#include "updater/bundle_check.hpp"
#include "base/placeholders.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Used both as user and as group number when the child process gives up root.
constexpr uid_t NOBODY = 65534;
const fs::path TEST_KEY = fs::path(VELMO_TEST_DATA_DIR) / "update-test-key";

// A file that cannot be opened gives an empty text, not an error, unlike the function of the same
// name in testing.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Walks from the root down, so /a/b is checked as /, /a and /a/b. lstat looks at a link itself and
// not at its target; Linux reports links as writable by all, so a link on the way gives false. The
// sticky bit earns no exception.
bool roots_alone(const fs::path& folder) {
    fs::path walked;
    for (const auto& part : folder) {
        walked /= part;
        struct stat info {};
        if (::lstat(walked.c_str(), &info) != 0 || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
    }
    return true;
}

// Used both to write markers and to compare them, so equal texts show which version is installed.
std::string marker(std::string_view version) {
    return R"({"identifier": "chat.velmo.client", "version": ")" + std::string(version) + "\"}";
}

// The bundle folder's files: the program, the marker and the update helper of the build.
std::vector<testing::TarEntry> bundle(const std::string& version) {
    // The folder must come first: SetUp writes these entries to disk in this order, and a file
    // cannot be created before its folder.
    return {testing::folder_entry("velmo"), testing::file_entry("velmo/velmo", "#!/bin/sh\necho Velmo " + version + "\n", 0755),
            testing::file_entry("velmo/" + std::string(BUNDLE_MARKER_FILE), marker(version)),
            testing::file_entry("velmo/velmo-update-helper", read_text(VELMO_UPDATE_HELPER), 0755)};
}

// Signs with the minisign program, since the signature must match the key built into the test
// build. The version goes into the trusted comment, which the signature covers. The result is the
// whole signature file in base64, or an empty text when the command fails.
std::string signature_of(const std::vector<std::uint8_t>& archive, const fs::path& folder, std::string_view version) {
    const auto file = folder / "archive.tar.gz";
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before minisign reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
    const std::string command = "minisign -S -s '" + (TEST_KEY / "test-only.key").string() + "' -m '" + file.string() +
                                "' -x '" + (folder / "archive.minisig").string() + "' -t 'version:" +
                                std::string(version) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return testing::to_base64(read_text(folder / "archive.minisig"));
}

class PrivilegedInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path stand_in(app_config().authorisation_program);
        // The file name is checked before anything is changed, so that the chown and chmod below
        // never touch another authorisation program.
        if (::geteuid() != 0 || stand_in.filename() != "velmo-test-authorise") {
            GTEST_SKIP() << "needs root and a test build with -DVELMO_PKEXEC=<build>/tests/velmo-test-authorise";
        }
        if (testing::to_base64(read_text(TEST_KEY / "test-only.pub")) != app_config().updater_public_key) {
            GTEST_SKIP() << "needs a test build that trusts the test-only update key";
        }
        // temp lies directly in the folder of the test program, so this checks every folder above
        // the one made for the test.
        if (!roots_alone(temp.path().parent_path())) {
            GTEST_SKIP() << "needs a build folder whose folders from / down are root's alone";
        }
        // The order matters: on Linux a change of owner clears the setuid bit, so the mode is set
        // afterwards.
        ASSERT_EQ(::chown(stand_in.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(stand_in.c_str(), 04755), 0);
        refuse_flag = stand_in.string() + ".refuse";
        // A flag left behind by a run that was cut short would make the authorisation be refused
        // in the next test.
        fs::remove(refuse_flag);

        // Everything the ordinary user must reach is readable; the bundle's folder is not
        // writable for that user.
        fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(admin_folder);
        fs::permissions(admin_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : bundle("0.3.6")) {
            const auto path = admin_folder / entry.name;
            if (entry.kind == testing::TarEntry::Kind::folder) {
                fs::create_directories(path);
            } else {
                std::ofstream(path, std::ios::binary) << entry.content;
                // Sets the exact mode, because a newly created file is not executable and its mode
                // depends on the umask.
                fs::permissions(path, static_cast<fs::perms>(entry.mode));
            }
        }
        archive = testing::make_tar_gz(bundle("0.3.7"));
        update.version = "0.3.7";
        update.install_place = admin_folder / "velmo";
        update.public_key = std::string(app_config().updater_public_key);
        update.signature = signature_of(archive, temp.path(), "0.3.7");
        // Stops here when minisign is absent or fails, rather than later with a less clear install
        // error.
        ASSERT_FALSE(update.signature.empty());
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when the flag's path may still be empty.
        if (!refuse_flag.empty()) fs::remove(refuse_flag);
    }

    // Installs as the ordinary user in a child process; its status is 0 on success.
    void install_as_ordinary_user() {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The statuses tell failures apart: 2 for the change of user, 3 for an install that
        // needs no privilege and 1 for a failed install.
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) std::_Exit(2);
        // Makes sure the test really takes the way through the authorisation program; a folder the
        // user could write would prove nothing.
        if (!needs_privilege(update.install_place)) std::_Exit(3);
        auto installed = install_update_archive(
            update, VerifiedArchive::checked(testing::archive_file(archive)),
            {std::string(app_config().identifier), std::string(app_config().authorisation_program)});
        // The tests match this text against their wanted message. stderr is not held in a buffer,
        // so it is out before _Exit ends the process without the usual clean-up.
        if (!installed) std::fprintf(stderr, "%s\n", installed.error().c_str());
        std::_Exit(installed ? 0 : 1);
    }

    // Runs the bundle's helper directly as the administrator; its status and last words.
    std::pair<int, std::string> run_helper(const std::string& place, const std::string& version) {
        // The helper's errors go to a file so that the exact text can be compared once trailing
        // newlines are cut. Its input is /dev/null, so it gets no archive: this serves only for
        // calls that must be refused.
        const auto said = temp.path() / "helper.err";
        const std::string command = "'" + helper().string() + "' '" + place + "' '" + version + "' '" +
                                    update.signature + "' </dev/null 2>'" + said.string() + "'";
        const int status = std::system(command.c_str());
        auto text = read_text(said);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
    fs::path helper() const { return admin_folder / "velmo" / UPDATE_HELPER; }

    // The administrator's rights are lent only below folders that are root's alone, which
    // the system's temporary folder (open to all, if sticky) is not; the build folder is.
    testing::TempFolder temp{fs::read_symlink("/proc/self/exe").parent_path()};
    // Built from temp, so it must be declared after it: members are initialised in the order of
    // their declaration.
    fs::path admin_folder = temp.path() / "opt";
    std::string refuse_flag;
    std::vector<std::uint8_t> archive;
    UpdateInfo update;
};

TEST_F(PrivilegedInstallTest, AnAgreedAuthorisationInstallsTheUpdate) {
    // EXPECT_EXIT runs the call in a child process, so the test itself keeps root's rights and can
    // read the result from disk afterwards.
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text(admin_folder / "velmo" / BUNDLE_MARKER_FILE), marker("0.3.7"));
}

TEST_F(PrivilegedInstallTest, ARefusedAuthorisationFailsClearlyAndKeepsTheBundle) {
    // It is the presence of this file beside the authorisation program that brings about the
    // refusal; TearDown removes it.
    std::ofstream(refuse_flag) << "no";
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(1), AUTHORISATION_REFUSED.data());
    EXPECT_EQ(read_text(admin_folder / "velmo" / BUNDLE_MARKER_FILE), marker("0.3.6"));
}

TEST_F(PrivilegedInstallTest, AMissingHelperIsToldApartFromARefusal) {
    fs::remove(helper());
    // The status is 1 as for a refusal, so only the text tells the two apart.
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(1), HELPER_MISSING.data());
}

// Nothing the user could have changed runs with the administrator's rights, neither from
// the client nor when the helper is started by hand.
TEST_F(PrivilegedInstallTest, OnlyAChainTheAdministratorAloneOwnsIsTrusted) {
    const auto place = admin_folder / "velmo";
    // The wanted text names the exact path at fault, so a case also proves which link of the chain
    // was found.
    const auto open_to_users = [](const fs::path& path) {
        return fill_placeholders(CHAIN_OPEN_TO_USERS, {path.string()});
    };
    // Each change breaks one thing and its undo must restore it fully, since all cases share one
    // bundle and run one after another.
    struct Case {
        std::string name;
        std::function<void()> change;
        std::function<void()> undo;
        std::string want;  // empty: trusted
    };
    // Adds only the given bits and keeps the others, so unmode with the same bits brings the old
    // mode back.
    const auto mode = [](const fs::path& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::add); };
    const auto unmode = [](const fs::path& path, fs::perms perms) {
        fs::permissions(path, perms, fs::perm_options::remove);
    };
    const std::vector<Case> cases = {
        {"all the administrator's", [] {}, [] {}, ""},
        {"the bundle writable by its group", [&] { mode(place, fs::perms::group_write); },
         [&] { unmode(place, fs::perms::group_write); }, open_to_users(place)},
        {"a folder above writable by all", [&] { mode(admin_folder, fs::perms::others_write); },
         [&] { unmode(admin_folder, fs::perms::others_write); }, open_to_users(admin_folder)},
        {"a folder above writable by all, with the sticky bit",
         [&] { mode(admin_folder, fs::perms::others_write | fs::perms::sticky_bit); },
         [&] { unmode(admin_folder, fs::perms::others_write | fs::perms::sticky_bit); }, open_to_users(admin_folder)},
        {"a folder above owned by a user", [&] { ASSERT_EQ(::chown(admin_folder.c_str(), NOBODY, NOBODY), 0); },
         [&] { ASSERT_EQ(::chown(admin_folder.c_str(), 0, 0), 0); }, open_to_users(admin_folder)},
        {"the helper owned by a user", [&] { ASSERT_EQ(::chown(helper().c_str(), NOBODY, 0), 0); },
         [&] { ASSERT_EQ(::chown(helper().c_str(), 0, 0), 0); }, open_to_users(helper())},
        {"the helper writable by all", [&] { mode(helper(), fs::perms::others_write); },
         [&] { unmode(helper(), fs::perms::others_write); }, open_to_users(helper())},
        {"a folder above a link", [&] {
             // The real folder moves aside with its owner and modes unchanged, so the link
             // standing in its place is the only fault.
             fs::rename(admin_folder, temp.path() / "real-admin");
             fs::create_directory_symlink(temp.path() / "real-admin", admin_folder);
         },
         [&] {
             // This removes the link, not its target. It must go first, because a folder cannot be
             // renamed onto a link.
             fs::remove(admin_folder);
             fs::rename(temp.path() / "real-admin", admin_folder);
         },
         open_to_users(admin_folder)},
        {"the helper a link", [&] {
             fs::rename(helper(), temp.path() / "real-helper");
             fs::create_symlink(temp.path() / "real-helper", helper());
         },
         [&] {
             fs::remove(helper());
             fs::rename(temp.path() / "real-helper", helper());
         },
         open_to_users(helper())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        auto trusted = check_privileged_chain(place);
        if (c.want.empty()) {
            EXPECT_TRUE(trusted) << trusted.error();
        } else {
            ASSERT_FALSE(trusted);
            EXPECT_EQ(trusted.error(), c.want);
            // The helper finds its own place without links, so a link never reaches it.
            if (!c.name.ends_with("a link")) {
                // Even when started by root the helper must refuse, and with the same text as the
                // check on the client's side. The two link cases are left out by the ending of
                // their names, so a renamed case could change sides.
                auto [status, said] = run_helper(place.string(), "0.3.7");
                EXPECT_EQ(status, 1);
                EXPECT_EQ(said, c.want);
            }
        }
        c.undo();
    }
    // With every change undone the install must work again, which also shows that the refusals
    // came from the changes alone.
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PrivilegedInstallTest, TheHelperInstallsOnlyANewerVersionIntoItsOwnFolder) {
    const auto place = admin_folder / "velmo";
    const auto elsewhere = admin_folder / "other";
    fs::create_directories(elsewhere);
    // A full copy, marker and helper included, so that the helper can refuse it only for being a
    // different folder.
    fs::copy(place, elsewhere, fs::copy_options::recursive);
    // The installed version is 0.3.6, so asking for 0.3.6 again is refused just like the older
    // 0.3.5. The message names the requested version first and the installed one second.
    const struct {
        std::string name;
        std::string place;
        std::string version;
        std::string want;
    } cases[] = {
        {"another bundle", elsewhere.string(), "0.3.7", "The update helper installs only into its own folder " + place.string()},
        {"the installed version", place.string(), "0.3.6", fill_placeholders(NOT_NEWER_THAN_INSTALLED, {"0.3.6", "0.3.6"})},
        {"an older version", place.string(), "0.3.5", fill_placeholders(NOT_NEWER_THAN_INSTALLED, {"0.3.5", "0.3.6"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, said] = run_helper(c.place, c.version);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, c.want);
    }
    // A refusal must leave both folders as they were, not only the one that was asked for.
    EXPECT_EQ(read_text(place / BUNDLE_MARKER_FILE), marker("0.3.6"));
    EXPECT_EQ(read_text(elsewhere / BUNDLE_MARKER_FILE), marker("0.3.6"));
}

}  // namespace
}  // namespace velmo
