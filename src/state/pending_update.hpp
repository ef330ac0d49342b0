#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state/update_info.hpp"
#include "base/guarded.hpp"

namespace velmo {

// A found update whose archive passed the signature check, waiting to be applied.
struct PendingRecord {
    UpdateInfo update;
    VerifiedArchive archive;
    // Installing right after the download succeeded: applying it only needs a restart.
    bool installed = false;
};

using PendingUpdate = Guarded<std::optional<PendingRecord>>;

}  // namespace velmo
