/*
 * Checks how the folder to be replaced by an update is found from the path of the running program.
 * The first test builds a bundle folder with different markers and expects either that folder or a
 * refusal. The others cover a system path, paths without a usable folder, and the path of the test
 * program itself.
 */
#include <gtest/gtest.h>

#include "temp_folder.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/install_place.hpp"

namespace velmo {
namespace {

using testing::TempFolder;
using testing::write_text;

// The marker must hold exactly this text as a JSON string; another case, another type or the bare
// text without JSON is refused.
constexpr std::string_view IDENTIFIER = "chat.velmo.client";

TEST(InstallPlaceTest, OnlyABundleOfThisApplicationIsEverReplaced) {
    TempFolder temp;
    const auto bundle = temp.path() / "velmo";
    struct Case {
        std::string name;
        std::optional<std::string> marker;  // none: no marker file
        std::string_view want;              // empty: the bundle folder
    };
    // The folder is no system folder: a copy that runs from it is told it is no bundle.
    const std::string foreign = std::string(RUNS_OUTSIDE_A_BUNDLE);
    const Case cases[] = {
        {"marker of this application", R"({"identifier": "chat.velmo.client", "version": "0.3.6"})", ""},
        {"marker without version", R"({"identifier": "chat.velmo.client"})", ""},
        {"no marker", std::nullopt, foreign},
        {"marker of another application", R"({"identifier": "org.example.other", "version": "1.0.0"})", foreign},
        {"identifier of another type", R"({"identifier": 7})", foreign},
        {"marker not JSON", "chat.velmo.client", foreign},
        {"marker an array", R"(["chat.velmo.client"])", foreign},
        {"identifier differs in case", R"({"identifier": "Chat.Velmo.Client"})", foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. Otherwise the case without a marker would still
        // find the one written by the case before it.
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        if (c.marker) write_text(bundle / BUNDLE_MARKER_FILE, *c.marker);
        // No program file is created here: the answer rests on the folder and its marker, and a
        // good result is the program's parent folder.
        const auto place = install_place_for(bundle / "velmo", IDENTIFIER);
        if (c.want.empty()) {
            ASSERT_TRUE(place.ok()) << place.error();
            EXPECT_EQ(place.value(), bundle);
        } else {
            ASSERT_FALSE(place.ok());
            EXPECT_EQ(place.error(), c.want);
        }
    }
}

TEST(InstallPlaceTest, AProgramInstalledBySystemPackagesIsLeftToThePackageManager) {
    // Only the path is given and no marker is set up, yet the wanted text differs from the one for
    // a folder that is no bundle.
    const auto place = install_place_for("/usr/bin/velmo", IDENTIFIER);
    ASSERT_FALSE(place.ok());
    EXPECT_EQ(place.error(), UPDATES_THROUGH_PACKAGE_MANAGER);
}

TEST(InstallPlaceTest, AnUnknownProgramFolderCannotBeAnInstallPlace) {
    // The empty path and the bare name have no folder part, and the third names a folder that does
    // not exist. All three must give the same error.
    for (const std::filesystem::path program : {"", "velmo", "/no/such/folder/velmo"}) {
        const auto place = install_place_for(program, IDENTIFIER);
        ASSERT_FALSE(place.ok()) << program;
        EXPECT_EQ(place.error(), NO_EXTRACT_PATH);
    }
}

TEST(InstallPlaceTest, TheRunningProgramIsFound) {
    const auto program = running_program_path();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
}

}  // namespace
}  // namespace velmo
