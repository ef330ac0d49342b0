#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include "commands/picture_cache.hpp"
#include "commands/siphash.hpp"

namespace velmo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes png_like(std::size_t size) {
    Bytes bytes(size, 0x2A);
    const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47};
    for (std::size_t i = 0; i < size && i < 4; ++i) bytes[i] = signature[i];
    return bytes;
}

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

Bytes hex_bytes(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct NameVector {
    std::string name;
    Bytes bytes;
    std::string file_name;
};

// Rows: case, how the bytes are made, expected file name; "pattern-N" is N bytes of i % 251.
std::vector<NameVector> name_vectors() {
    std::ifstream in(std::string(VELMO_TEST_DATA_DIR) + "/notification-picture-names.tsv");
    std::vector<NameVector> vectors;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with('#')) continue;
        std::istringstream row(line);
        std::string name, bytes, file_name;
        std::getline(row, name, '\t');
        std::getline(row, bytes, '\t');
        std::getline(row, file_name, '\t');
        if (name.starts_with("pattern-"))
            vectors.push_back({name, pattern(std::stoul(name.substr(8))), file_name});
        else
            vectors.push_back({name, hex_bytes(bytes), file_name});
    }
    return vectors;
}

TEST(PictureFileName, MatchesTheIndependentVectors) {
    const auto vectors = name_vectors();
    ASSERT_GE(vectors.size(), 10u);
    for (const auto& vector : vectors) EXPECT_EQ(picture_file_name(vector.bytes), vector.file_name) << vector.name;
}

TEST(PictureFileName, HashFedInPiecesEqualsHashFedAtOnce) {
    const Bytes bytes = pattern(100);
    for (std::size_t split : {0, 1, 3, 7, 8, 9, 15, 16, 63, 99, 100}) {
        SipHash13 whole;
        whole.write(bytes);
        SipHash13 pieces;
        pieces.write(std::span(bytes).first(split));
        pieces.write(std::span(bytes).subspan(split));
        EXPECT_EQ(pieces.finish(), whole.finish()) << split;
    }
}

TEST(AcceptablePicture, SizeLimitsAndSignatureBytes) {
    const struct {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"empty", {}, false},
        {"three signature bytes", {0x89, 0x50, 0x4E}, false},
        {"exactly the four signature bytes", {0x89, 0x50, 0x4E, 0x47}, true},
        {"largest size", png_like(LARGEST_PICTURE), true},
        {"one byte over", png_like(LARGEST_PICTURE + 1), false},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46}, false},
        {"last signature byte wrong", {0x89, 0x50, 0x4E, 0x48, 0x0D}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_acceptable_picture(c.bytes), c.accepted) << c.name;
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache = std::filesystem::temp_directory_path() /
                ("velmo-pictures-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(cache);
        folder = cache / "notification-pictures";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(cache);
    }

    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    std::filesystem::path cache;
    std::filesystem::path folder;
};

TEST_F(PictureCacheTest, StoresThePictureUnderItsHashName) {
    for (const auto& bytes : {Bytes{0x89, 0x50, 0x4E, 0x47}, png_like(LARGEST_PICTURE)}) {
        const auto path = cache_picture(cache, bytes);
        ASSERT_TRUE(path) << bytes.size();
        EXPECT_EQ(*path, folder / picture_file_name(bytes));
        EXPECT_EQ(read_file(*path), bytes);
    }
    EXPECT_EQ(folder_entries().size(), 2u) << "no temporary file is left behind";
}

TEST_F(PictureCacheTest, RefusedPicturesAreNeitherStoredNorUsed) {
    for (const auto& bytes : {png_like(LARGEST_PICTURE + 1), Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes{0x89, 0x50}}) {
        EXPECT_FALSE(cache_picture(cache, bytes)) << bytes.size();
    }
    EXPECT_FALSE(std::filesystem::exists(folder / picture_file_name(png_like(LARGEST_PICTURE + 1))));
}

TEST_F(PictureCacheTest, AnExistingFileIsUsedAsItIs) {
    const Bytes bytes = png_like(64);
    const auto first = cache_picture(cache, bytes);
    ASSERT_TRUE(first);
    std::ofstream(*first, std::ios::binary | std::ios::trunc) << "kept";

    const auto second = cache_picture(cache, bytes);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(read_file(*second), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{picture_file_name(bytes)});
}

// Pictures used least recently go first; the one just stored stays even when it alone is
// over the bound, and files that are no pictures are left alone.
TEST_F(PictureCacheTest, TheFolderKeepsToItsBoundByRemovingTheLeastRecentlyUsed) {
    std::filesystem::create_directories(folder);
    const auto now = std::filesystem::file_time_type::clock::now();
    auto store = [&](const char* name, std::size_t size, int minutes_ago) {
        std::ofstream(folder / name, std::ios::binary) << std::string(size, 'x');
        std::filesystem::last_write_time(folder / name, now - std::chrono::minutes(minutes_ago));
    };
    store("oldest.png", 40, 30);
    store("older.png", 40, 20);
    store("recent.png", 40, 10);
    store("notes.txt", 500, 40);
    store("new.png", 40, 0);

    bound_picture_folder(folder, 100, folder / "new.png");
    auto names = folder_entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.png", "notes.txt", "recent.png"}));

    bound_picture_folder(folder, 10, folder / "new.png");
    names = folder_entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.png", "notes.txt"}));
}

// Using a stored picture again makes it recent, so a bound removes others first.
TEST_F(PictureCacheTest, UsingAPictureAgainMarksItRecent) {
    const Bytes picture = png_like(64);
    const auto path = cache_picture(cache, picture);
    ASSERT_TRUE(path);
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(*path, long_ago);
    ASSERT_TRUE(cache_picture(cache, picture));
    EXPECT_GT(std::filesystem::last_write_time(*path), long_ago);
}

TEST_F(PictureCacheTest, NoPictureWhenTheFolderCannotBeUsed) {
    EXPECT_FALSE(cache_picture(std::nullopt, png_like(16))) << "no cache folder";

    std::filesystem::create_directories(cache);
    std::ofstream(folder) << "a plain file in the folder's place";
    EXPECT_FALSE(cache_picture(cache, png_like(16))) << "plain file in the way";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder));
}

TEST_F(PictureCacheTest, NoPictureWhenTheFileCannotBeWritten) {
    std::filesystem::create_directories(folder);
    const auto nobody = static_cast<uid_t>(65534);
    if (::geteuid() == 0) std::filesystem::permissions(cache, std::filesystem::perms::all);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() == 0) {
        // File permissions do not bind the superuser: the attempt runs as an ordinary user
        // in a child process, to whom the folder is not writable either.
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        EXPECT_EXIT(
            {
                if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) std::_Exit(2);
                std::_Exit(cache_picture(cache, png_like(16)) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
        return;
    }
    EXPECT_FALSE(cache_picture(cache, png_like(16)));
}

// A write cut short (here by the file-size limit) leaves nothing at the picture's name that
// a later notification would take as the stored picture.
TEST_F(PictureCacheTest, AnInterruptedWriteLeavesNoPictureBehind) {
    const Bytes bytes = png_like(4096);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto refused = cache_picture(cache, bytes);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(refused);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{});

    const auto stored = cache_picture(cache, bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(read_file(*stored), bytes);
}

}  // namespace
}  // namespace velmo
