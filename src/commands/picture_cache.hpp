#pragma once

// Notification pictures kept as files, because the desktop takes pictures by path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmo {

inline constexpr std::size_t SMALLEST_PICTURE = 4;
inline constexpr std::size_t LARGEST_PICTURE = 2000000;
inline constexpr std::string_view PICTURE_FOLDER = "notification-pictures";
// The most the stored pictures take together; a page cannot fill the disk with them.
inline constexpr std::uintmax_t PICTURE_FOLDER_LIMIT = std::uintmax_t{64} * 1024 * 1024;

// Size within the limits and the first four bytes of the PNG signature; nothing else is examined.
bool is_acceptable_picture(std::span<const std::uint8_t> picture);

// 16 lower-case hex digits of SipHash-1-3 over the 8-byte little-endian length and the bytes, then ".png".
std::string picture_file_name(std::span<const std::uint8_t> picture);

// Path of the stored copy of the picture in the cache folder, written when nothing is there
// yet and marked as used now; nullopt when the picture is not acceptable or cannot be
// stored. The folder is kept within PICTURE_FOLDER_LIMIT.
std::optional<std::filesystem::path> cache_picture(const std::optional<std::filesystem::path>& cache_dir,
                                                   std::span<const std::uint8_t> picture);

// Removes the pictures used least recently until the folder's pictures take at most limit
// bytes; the picture at keep stays whatever its age.
void bound_picture_folder(const std::filesystem::path& folder, std::uintmax_t limit,
                          const std::filesystem::path& keep);

}  // namespace velmo
