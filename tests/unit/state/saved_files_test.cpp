#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/task_pool.hpp"
#include "fake_shell.hpp"
#include "state/saved_files.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using testing::read_text;
using testing::write_text;

constexpr std::size_t LIMIT = 1024;

class SavedFilesTest : public ::testing::Test {
protected:
    SavedFilesTest() {
        set_log_sink([this](LogLevel, std::string_view line) {
            std::lock_guard lock(mutex);
            logged.emplace_back(line);
        });
    }
    ~SavedFilesTest() override { set_log_sink({}); }

    testing::TempFolder temp;
    std::filesystem::path file = temp.path() / "config" / "kept.json";
    testing::FakeShell shell;
    SavedFiles saved{shell};
    std::mutex mutex;
    std::vector<std::string> logged;
};

// The disk is read once; what this run changed is what it sees, written or not.
TEST_F(SavedFilesTest, AFileIsReadOnceAndChangesAreSeenAtOnce) {
    EXPECT_EQ(saved.read(file, LIMIT), std::nullopt);
    write_text(file, "on disk");
    EXPECT_EQ(saved.read(file, LIMIT), std::nullopt);

    saved.write(file, "new", "cannot save");
    EXPECT_EQ(saved.read(file, LIMIT), "new");
    EXPECT_EQ(read_text(file), "on disk");
    EXPECT_EQ(shell.queued_tasks.size(), 1u);
}

// Writes asked for before the worker starts are one write of the newest content; a flush
// writes it on the spot, the folders included, and removes a file set to nothing.
TEST_F(SavedFilesTest, TheNewestContentIsWrittenOnceAndFlushWritesWhatIsDue) {
    saved.write(file, "first", "cannot save");
    saved.write(file, "second", "cannot save");
    EXPECT_EQ(shell.queued_tasks.size(), 1u);
    shell.run_queued_tasks();
    EXPECT_EQ(read_text(file), "second");

    saved.write(file, "third", "cannot save");
    saved.flush();
    EXPECT_EQ(read_text(file), "third");
    saved.write(file, std::nullopt, "cannot save");
    saved.flush();
    EXPECT_FALSE(std::filesystem::exists(file));
    shell.run_queued_tasks();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SavedFilesTest, AFailedWriteIsToldAndTheContentStaysKept) {
    write_text(temp.path() / "config", "a file where the folder goes");
    saved.write(file, "kept", "cannot save the thing");
    saved.flush();
    EXPECT_EQ(saved.read(file, LIMIT), "kept");
    std::lock_guard lock(mutex);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("cannot save the thing: ", 0), 0u) << logged[0];
}

// With real workers, however the writes and the flush meet, the last content asked for is
// the one on disk.
TEST(SavedFilesOnWorkersTest, TheLastContentAskedForIsTheOneLeft) {
    testing::TempFolder temp;
    const auto file = temp.path() / "kept.json";
    testing::FakeShell loop;
    TaskPool pool(loop);
    SavedFiles saved(pool);
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i <= round % 7; ++i) saved.write(file, std::to_string(round) + "." + std::to_string(i), "x");
        if (round % 3 == 0) saved.flush();
    }
    saved.flush();
    EXPECT_EQ(read_text(file), "199.3");
}

}  // namespace
}  // namespace velmo
