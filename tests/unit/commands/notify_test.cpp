#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "commands/notify.hpp"
#include "commands/picture_cache.hpp"
#include "fake_shell.hpp"
#include "fake_updates.hpp"
#include "temp_folder.hpp"

namespace velmo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lets a test wait for the notifications that the task runner's threads hand over.
class WaitingShell : public testing::FakeShell {
public:
    Result<void> show_notification(const Notification& notification) override {
        auto result = FakeShell::show_notification(notification);
        // Notified under the lock: the waiting test may destroy this object as soon as it wakes.
        std::lock_guard lock(mutex_);
        shown_.push_back(notification);
        changed_.notify_all();
        return result;
    }

    std::vector<Notification> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return shown_.size() >= count; });
        return shown_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Notification> shown_;
};

Bytes png_like(std::size_t size) {
    Bytes bytes(size, 0x11);
    const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    return bytes;
}

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        facts.cache_dir = folder / "cache";
        shell.run_tasks_inline = true;
    }

    testing::TempFolder temp;
    std::filesystem::path folder = temp.path();
    WaitingShell shell;
    StartFacts facts;
    SharedState state;
    testing::FakeUpdates updates;
    GrantRegistry grants{built_in_capabilities(), command_permissions()};
    SavedFiles saved{shell};
    App app{shell, shell, facts, app_config(), state, grants, command_table(), updates, saved};
};

TEST_F(NotifyTest, ShowsTheShortenedTextsWithTheCachedPictureOnAThreadOfItsOwn) {
    const Bytes picture = png_like(32);
    notify(app, std::string(121, 't'), std::string(301, 'b'), picture);

    const auto shown = shell.wait_for(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, std::string(120, 't') + "\u2026");
    EXPECT_EQ(shown[0].body, std::string(300, 'b') + "\u2026");
    const auto expected_path = *facts.cache_dir / "notification-pictures" / picture_file_name(picture);
    EXPECT_EQ(shown[0].image_path, expected_path.string());
    EXPECT_TRUE(std::filesystem::exists(expected_path));
}

TEST_F(NotifyTest, ShowsTheNotificationWithoutPictureWhenThePictureStepFails) {
    std::filesystem::create_directories(*facts.cache_dir);
    std::ofstream(*facts.cache_dir / "notification-pictures") << "in the way";
    const struct {
        const char* name;
        std::optional<std::filesystem::path> cache;
        std::optional<Bytes> picture;
    } cases[] = {
        {"no picture", facts.cache_dir, std::nullopt},
        {"jpeg", folder / "other-cache", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}},
        {"too large", folder / "other-cache", png_like(LARGEST_PICTURE + 1)},
        {"no cache folder", std::nullopt, png_like(8)},
        {"plain file in the folder's place", facts.cache_dir, png_like(8)},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        facts.cache_dir = c.cache;
        notify(app, c.name, "body", c.picture);
        const auto shown = shell.wait_for(++count);
        ASSERT_EQ(shown.size(), count) << c.name;
        EXPECT_EQ(shown.back().title, c.name);
        EXPECT_EQ(shown.back().body, "body");
        EXPECT_FALSE(shown.back().image_path) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "other-cache" / "notification-pictures" /
                                         picture_file_name(png_like(LARGEST_PICTURE + 1))));
}

TEST_F(NotifyTest, PicturePathIsValidTextEvenWhenTheCacheFolderIsNot) {
    facts.cache_dir = folder / "caf\xe9";
    const Bytes picture = png_like(8);
    const auto notification = prepare_notification(facts.cache_dir, "t", "b", picture);
    ASSERT_TRUE(notification.image_path);
    EXPECT_EQ(*notification.image_path,
              (folder / "caf\uFFFD" / "notification-pictures" / picture_file_name(picture)).string());
    EXPECT_TRUE(std::filesystem::exists(*facts.cache_dir / "notification-pictures" / picture_file_name(picture)));
}

TEST_F(NotifyTest, ARefusedNotificationChangesNothingForTheCaller) {
    shell.failing.insert("show_notification");
    notify(app, "title", "body", std::nullopt);
    EXPECT_EQ(shell.wait_for(1).size(), 1u);
}

}  // namespace
}  // namespace velmo
