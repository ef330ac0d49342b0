/*
 * Runs create_private_folder on real folders inside a temporary one and reads the resulting rights
 * back from the file system. It covers new folders, existing ones and a path blocked by a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/file_io.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

// Keeps the permission, set-id and sticky bits and drops the file type. A failed stat is reported
// but does not end the test; the result is then 0.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(PrivateFolderTest, NewFoldersAndTheirMissingParentsAreTheUsersAlone) {
    velmo::testing::TempFolder temp;
    const mode_t previous = ::umask(0);  // the most permissive umask a user may have
    auto created = create_private_folder(temp.path() / "config" / "chat.velmo.client");
    ::umask(previous);
    // The umask belongs to the whole process, so it is restored before this assertion can leave
    // the test.
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(mode_of(temp.path() / "config"), 0700u);
    EXPECT_EQ(mode_of(temp.path() / "config" / "chat.velmo.client"), 0700u);
}

TEST(PrivateFolderTest, ExistingFoldersLoseGroupAndOtherRightsOnly) {
    struct Case {
        mode_t before;
        mode_t after;
    };
    // The result is before & 0700: 0750 becomes 0700, while 0500 stays, as no owner right is
    // added.
    const Case cases[] = {{0755, 0700}, {0777, 0700}, {0750, 0700}, {0700, 0700}, {0500, 0500}, {0300, 0300}};
    velmo::testing::TempFolder temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    for (const auto& c : cases) {
        const auto folder = temp.path() / std::to_string(c.before);
        std::filesystem::create_directory(folder);
        // Set explicitly, because the umask narrows what create_directory grants.
        ASSERT_EQ(::chmod(folder.c_str(), c.before), 0);
        EXPECT_TRUE(create_private_folder(folder));
        EXPECT_EQ(mode_of(folder), c.after) << std::oct << c.before;
    }
    EXPECT_EQ(mode_of(temp.path()), 0755u);  // a parent that exists is left alone
}

TEST(PrivateFolderTest, AFileInThePlaceIsAFailure) {
    velmo::testing::TempFolder temp;
    velmo::testing::write_text(temp.path() / "taken", "x");
    EXPECT_FALSE(create_private_folder(temp.path() / "taken"));
    EXPECT_FALSE(create_private_folder(temp.path() / "taken" / "below"));
}

}  // namespace
}  // namespace velmo
