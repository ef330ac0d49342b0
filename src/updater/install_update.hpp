#pragma once

#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "state/update_info.hpp"

namespace velmo {

// Verifies the signature again, then replaces the bundle at the update's install place
// with the one in the archive; through the privileged helper when the user may not write
// there. The running process keeps its old code until it restarts.
Result<void> install_update_archive(const UpdateInfo& update, const VerifiedArchive& archive,
                                   const InstallTarget& target);

}  // namespace velmo
