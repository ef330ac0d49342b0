/*
 * Keeps notification pictures as files named by a hash of their contents, so the same picture
 * shown again reuses its file. A picture is checked, its folder created and its name computed
 * before anything is written. Reuse renews the file's time, and storing a new picture trims the
 * folder by those times, least recently used first.
 */
#include "commands/picture_cache.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "base/file_io.hpp"
#include "commands/siphash.hpp"

namespace velmo {
namespace {

constexpr std::array<std::uint8_t, 4> PNG_SIGNATURE_START{0x89, 0x50, 0x4E, 0x47};
constexpr std::string_view PICTURE_EXTENSION = ".png";

// Lowest byte first on any machine: 258 gives 2, 1 and six zeros.
std::array<std::uint8_t, 8> little_endian(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

}  // namespace

bool is_acceptable_picture(std::span<const std::uint8_t> picture) {
    // The size is checked first because the comparison below reads from the picture without
    // looking at its end.
    if (picture.size() < SMALLEST_PICTURE || picture.size() > LARGEST_PICTURE) return false;
    return std::equal(PNG_SIGNATURE_START.begin(), PNG_SIGNATURE_START.end(), picture.begin());
}

std::string picture_file_name(std::span<const std::uint8_t> picture) {
    SipHash13 hash;
    // The length is hashed ahead of the contents; changing this order would change the names and
    // leave stored pictures unused.
    hash.write(little_endian(picture.size()));
    hash.write(picture);
    // Room for 16 hexadecimal digits and the closing zero; a hash of 255 gives
    // 00000000000000ff.png.
    std::array<char, 17> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(hash.finish()));
    return std::string(digits.data()) + std::string(PICTURE_EXTENSION);
}

std::optional<std::filesystem::path> cache_picture(const std::optional<std::filesystem::path>& cache_dir,
                                                   std::span<const std::uint8_t> picture) {
    if (!is_acceptable_picture(picture) || !cache_dir) return std::nullopt;
    const auto folder = *cache_dir / PICTURE_FOLDER;
    if (!create_folders(folder)) return std::nullopt;

    auto path = folder / picture_file_name(picture);
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        // Marks the picture as just used, so trimming takes it later. A failure here is ignored,
        // as the file itself is still usable.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
    } else {
        // An interrupted write never leaves a truncated picture at the name that later
        // notifications would reuse as it is.
        const std::string_view contents(reinterpret_cast<const char*>(picture.data()), picture.size());
        if (!replace_file(path, contents)) return std::nullopt;
        // Only a new picture makes the folder grow.
        bound_picture_folder(folder, PICTURE_FOLDER_LIMIT, path);
    }
    return path;
}

// Notifications run on several workers at once: a picture another one removed first is
// simply gone.
void bound_picture_folder(const std::filesystem::path& folder, std::uintmax_t limit,
                          const std::filesystem::path& keep) {
    struct Stored {
        std::filesystem::path path;
        std::filesystem::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Stored> pictures;
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != PICTURE_EXTENSION || !entry.is_regular_file(error)) continue;
        const auto size = entry.file_size(error);
        // A file whose size or time cannot be read is neither counted nor removed.
        if (error) continue;
        const auto used = entry.last_write_time(error);
        if (error) continue;
        pictures.push_back({entry.path(), used, size});
        total += size;
    }
    std::sort(pictures.begin(), pictures.end(), [](const Stored& a, const Stored& b) { return a.used < b.used; });
    for (const auto& picture : pictures) {
        // Stops as soon as the rest fits: with a limit of 100 and sizes 30, 50 and 40 from the
        // oldest on, removing the 30 leaves 90.
        if (total <= limit) break;
        // The picture about to be shown counts towards the total but stays, so the folder can
        // remain above the limit.
        if (picture.path == keep) continue;
        std::filesystem::remove(picture.path, error);
        total -= picture.size;
    }
}

}  // namespace velmo
