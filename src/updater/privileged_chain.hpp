#pragma once

#include <filesystem>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

inline constexpr std::string_view HELPER_MISSING =
    N_("The update helper is missing from the application's folder, so the update cannot be installed there");
inline constexpr std::string_view CHAIN_OPEN_TO_USERS =
    N_("The update is not installed with an administrator's rights because {} can be changed by users other than "
    "the administrator");

// An administrator's rights are lent only to what no one else can change: the update helper
// in the bundle and every folder from the root down to the bundle must belong to the
// administrator and be writable by no group and no other user. A folder open to all fails
// even with the sticky bit (such as /tmp): others could still put names of their own beside
// the bundle, where an installation makes its work folders. `install_place` is a path
// without links.
Result<void> check_privileged_chain(const std::filesystem::path& install_place);

// The same check, made on handles opened one folder at a time from the root without
// following a link; returns the handle (O_PATH) of the folder holding the bundle, through
// which an installation works so that the place it changes is the place it checked.
Result<UniqueFd> open_privileged_chain(const std::filesystem::path& install_place);

}  // namespace velmo
