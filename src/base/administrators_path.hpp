#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

// Whether the file or folder belongs to the administrator and no group or other user may write it.
bool administrators_alone(const struct stat& info);

// Handles (O_PATH) on a path that no one but the administrator can change.
struct AdministratorsPath {
    // The folder that holds the path; invalid for the root itself.
    UniqueFd parent;
    UniqueFd path;
};

// Opens the absolute `path` one name at a time from the root, following no link, and checks
// that every folder on the way and the path itself belong to the administrator and are
// writable by no group and no other user. A folder open to all fails even with the sticky
// bit (such as /tmp): others could put names of their own there. A link, or a name that
// fails the check, fails with `open_to_users` with the path up to that name in place of its
// "{}"; anything else with the system's error.
Result<AdministratorsPath> open_administrators_path(const std::filesystem::path& path,
                                                    std::string_view open_to_users);

}  // namespace velmo
