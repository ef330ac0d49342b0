#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "state/update_info.hpp"

namespace velmo {

// The program in the bundle that installs an update with an administrator's rights.
inline constexpr std::string_view UPDATE_HELPER = "velmo-update-helper";

inline constexpr std::string_view AUTHORISATION_REFUSED =
    N_("Installing the update needs an administrator's authorisation, which was not given");
inline constexpr std::string_view HELPER_FAILED = N_("The update helper failed");

// The user may not replace the bundle: its folder or the folder holding it is not writable.
bool needs_privilege(const std::filesystem::path& install_place);

// Runs the bundle's update helper through the authorisation program, once the helper and
// the folders down to the bundle are found to be the administrator's alone, with the
// update's version, signature and install place as arguments and the archive file (read
// only) as its standard input; the helper copies it into a file of its own, verifies and
// installs. Its last line on standard error is the failure text.
Result<void> install_with_privilege(const UpdateInfo& update, const ArchiveFile& archive,
                                   std::string_view authorisation_program);

}  // namespace velmo
