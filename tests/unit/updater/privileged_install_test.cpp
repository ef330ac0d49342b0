// The install through the authorisation program, as an ordinary user whose bundle lies in a
// folder only the administrator may write. Runs where the test build names the tests'
// stand-in for pkexec and trusts the test-only update key, and the tests run as root (to
// make the stand-in setuid and to become an ordinary user); skipped elsewhere.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/config.hpp"
#include "minisign_signer.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/install_update.hpp"
#include "updater/privileged_install.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;
const fs::path TEST_KEY = fs::path(VELMO_TEST_DATA_DIR) / "update-test-key";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string marker(std::string_view version) {
    return R"({"identifier": "chat.velmo.client", "version": ")" + std::string(version) + "\"}";
}

// The bundle folder's files: the program, the marker and the update helper of the build.
std::vector<testing::TarEntry> bundle(const std::string& version) {
    return {testing::folder_entry("velmo"), testing::file_entry("velmo/velmo", "#!/bin/sh\necho Velmo " + version + "\n", 0755),
            testing::file_entry("velmo/" + std::string(BUNDLE_MARKER_FILE), marker(version)),
            testing::file_entry("velmo/velmo-update-helper", read_text(VELMO_UPDATE_HELPER), 0755)};
}

std::string signature_of(const std::vector<std::uint8_t>& archive, const fs::path& folder, std::string_view version) {
    const auto file = folder / "archive.tar.gz";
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
        if (::geteuid() != 0 || stand_in.filename() != "velmo-test-authorise") {
            GTEST_SKIP() << "needs root and a test build with -DVELMO_PKEXEC=<build>/tests/velmo-test-authorise";
        }
        if (testing::to_base64(read_text(TEST_KEY / "test-only.pub")) != app_config().updater_public_key) {
            GTEST_SKIP() << "needs a test build that trusts the test-only update key";
        }
        ASSERT_EQ(::chown(stand_in.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(stand_in.c_str(), 04755), 0);
        refuse_flag = stand_in.string() + ".refuse";
        fs::remove(refuse_flag);

        // Everything the ordinary user must reach is readable; the bundle's folder is not
        // writable for that user.
        fs::permissions(temp.path(), fs::perms::all);
        fs::create_directories(admin_folder);
        fs::permissions(admin_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : bundle("0.3.6")) {
            const auto path = admin_folder / entry.name;
            if (entry.kind == testing::TarEntry::Kind::folder) {
                fs::create_directories(path);
            } else {
                std::ofstream(path, std::ios::binary) << entry.content;
                fs::permissions(path, static_cast<fs::perms>(entry.mode));
            }
        }
        archive = testing::make_tar_gz(bundle("0.3.7"));
        update.version = "0.3.7";
        update.install_place = admin_folder / "velmo";
        update.public_key = std::string(app_config().updater_public_key);
        update.signature = signature_of(archive, temp.path(), "0.3.7");
        ASSERT_FALSE(update.signature.empty());
    }
    void TearDown() override {
        if (!refuse_flag.empty()) fs::remove(refuse_flag);
    }

    // Installs as the ordinary user in a child process; its status is 0 on success.
    void install_as_ordinary_user() {
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) std::_Exit(2);
        if (!needs_privilege(update.install_place)) std::_Exit(3);
        auto installed = install_update_archive(
            update, VerifiedArchive::checked(archive),
            {std::string(app_config().identifier), std::string(app_config().authorisation_program)});
        if (!installed) std::fprintf(stderr, "%s\n", installed.error().c_str());
        std::_Exit(installed ? 0 : 1);
    }

    testing::TempFolder temp;
    fs::path admin_folder = temp.path() / "opt";
    std::string refuse_flag;
    std::vector<std::uint8_t> archive;
    UpdateInfo update;
};

TEST_F(PrivilegedInstallTest, AnAgreedAuthorisationInstallsTheUpdate) {
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text(admin_folder / "velmo" / BUNDLE_MARKER_FILE), marker("0.3.7"));
}

TEST_F(PrivilegedInstallTest, ARefusedAuthorisationFailsClearlyAndKeepsTheBundle) {
    std::ofstream(refuse_flag) << "no";
    EXPECT_EXIT(install_as_ordinary_user(), ::testing::ExitedWithCode(1), AUTHORISATION_REFUSED.data());
    EXPECT_EQ(read_text(admin_folder / "velmo" / BUNDLE_MARKER_FILE), marker("0.3.6"));
}

}  // namespace
}  // namespace velmo
