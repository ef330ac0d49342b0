#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/guarded.hpp"

namespace velmo {

// The one pending browser sign-in.
struct PendingLogin {
    std::string state;
    std::chrono::steady_clock::time_point started;
};

using Handoff = Guarded<std::optional<PendingLogin>>;

}  // namespace velmo
