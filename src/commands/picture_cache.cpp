#include "commands/picture_cache.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "commands/siphash.hpp"

namespace velmo {
namespace {

constexpr std::array<std::uint8_t, 4> PNG_SIGNATURE_START{0x89, 0x50, 0x4E, 0x47};
constexpr std::string_view PICTURE_EXTENSION = ".png";
constexpr std::string_view PARTIAL_EXTENSION = ".partial";

std::array<std::uint8_t, 8> little_endian(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

// Each writer gets its own temporary file, so concurrent writers of one picture never share one.
std::filesystem::path partial_path(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    auto name = target.filename().string();
    name += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    name += PARTIAL_EXTENSION;
    return target.parent_path() / name;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes the whole file under a temporary name and moves it into place only once it is
// complete and on disk: an interrupted write never leaves a truncated picture at the
// name that later notifications would reuse as it is.
bool write_new_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const auto partial = partial_path(target);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool stored = write_all(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code error;
    if (stored && closed) {
        std::filesystem::rename(partial, target, error);
        if (!error) return true;
    }
    std::filesystem::remove(partial, error);
    return false;
}

}  // namespace

bool is_acceptable_picture(std::span<const std::uint8_t> picture) {
    if (picture.size() < SMALLEST_PICTURE || picture.size() > LARGEST_PICTURE) return false;
    return std::equal(PNG_SIGNATURE_START.begin(), PNG_SIGNATURE_START.end(), picture.begin());
}

std::string picture_file_name(std::span<const std::uint8_t> picture) {
    SipHash13 hash;
    hash.write(little_endian(picture.size()));
    hash.write(picture);
    std::array<char, 17> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(hash.finish()));
    return std::string(digits.data()) + std::string(PICTURE_EXTENSION);
}

std::optional<std::filesystem::path> cache_picture(const std::optional<std::filesystem::path>& cache_dir,
                                                   std::span<const std::uint8_t> picture) {
    if (!is_acceptable_picture(picture) || !cache_dir) return std::nullopt;
    const auto folder = *cache_dir / PICTURE_FOLDER;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::nullopt;

    auto path = folder / picture_file_name(picture);
    if (std::filesystem::exists(path, error)) return path;
    if (!write_new_file(path, picture)) return std::nullopt;
    return path;
}

}  // namespace velmo
