#pragma once

#include <optional>

#include "base/guarded.hpp"
#include "origin/server_origin.hpp"

namespace velmo {

// The server the main window is connected to in this run; empty at start.
using ServerState = Guarded<std::optional<ServerOrigin>>;

}  // namespace velmo
