#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "origin/server_origin.hpp"

namespace velmo {

// The one pending browser sign-in, with the server that began it: only that server may
// complete it.
struct PendingLogin {
    std::string state;
    std::chrono::steady_clock::time_point started;
    ServerOrigin server;
};

using Handoff = std::optional<PendingLogin>;

}  // namespace velmo
