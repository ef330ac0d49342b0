#pragma once

#include <filesystem>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace velmo {

inline constexpr std::string_view CANNOT_LOCK_INSTALLS = N_("The update could not lock the application's folder: {}");
inline constexpr std::string_view INSTALL_UNDER_WAY = N_("Another update is being installed");

// Installations into one place never overlap: each holds this lock, a file beside the
// bundle, from before it looks at the folder until the new bundle stands. Whoever else
// changes what lies beside the bundle (the fallback at a restart, the removal of the
// previous bundle) holds it too.
std::filesystem::path install_lock_path(const std::filesystem::path& install_place);

// Waits for the lock when `wait`; otherwise fails with INSTALL_UNDER_WAY while it is held.
// The lock lasts as long as the returned descriptor is open.
Result<UniqueFd> lock_installs(const std::filesystem::path& install_place, bool wait);

// Locks a folder an installation works in, for as long as the descriptor is open; an
// invalid descriptor when the folder is locked by someone else or cannot be opened.
UniqueFd lock_work_folder(const std::filesystem::path& folder);

}  // namespace velmo
