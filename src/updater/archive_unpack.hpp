#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"

namespace velmo {

inline constexpr std::string_view NOT_GZIP_TAR = N_("The update archive is not a gzip-compressed tar archive");
inline constexpr std::string_view NOT_ONE_FOLDER = N_("The update archive must hold exactly one folder");
inline constexpr std::string_view UNSAFE_ENTRY = N_("The update archive holds an entry outside its folder: {}");
inline constexpr std::string_view UNSUPPORTED_ENTRY =
    N_("The update archive holds an entry that is not a file, a folder or a link: {}");
inline constexpr std::string_view LINK_OUTSIDE = N_("The update archive holds a link that leads outside it: {}");

// The entry's name with "." and empty parts dropped, or nothing when it is absolute or
// climbs with "..".
std::optional<std::filesystem::path> archive_entry_name(std::string_view name);

// Unpacks a gzip-compressed tar archive, read from the descriptor's offset on, into the
// empty folder and returns the path of its one top-level folder. Only files, folders and links that stay inside that folder are
// accepted; the first refused entry ends the unpacking, leaving what was written so far.
Result<std::filesystem::path> unpack_archive(int archive_fd, const std::filesystem::path& folder);

}  // namespace velmo
