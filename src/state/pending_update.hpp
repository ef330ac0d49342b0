#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state/update_info.hpp"

namespace velmo {

// A found update whose archive passed the signature check, waiting to be applied.
struct PendingRecord {
    UpdateInfo update;
    VerifiedArchive archive;
    // The new bundle waits beside the running one: applying it only moves it into place.
    bool staged = false;
};

using PendingUpdate = std::optional<PendingRecord>;

}  // namespace velmo
