#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/guarded.hpp"

namespace velmo {

// A found, verified update waiting to be applied.
struct ReadyUpdate {
    std::string version;
    std::vector<unsigned char> archive;
};

using PendingUpdate = Guarded<std::optional<ReadyUpdate>>;

}  // namespace velmo
