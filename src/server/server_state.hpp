#pragma once

#include <optional>

#include "main/guarded.hpp"
#include "server/address.hpp"

namespace velmo {

// The server the main window is connected to in this run; empty at start.
using ServerState = Guarded<std::optional<ServerOrigin>>;

}  // namespace velmo
