#pragma once

#include <optional>

#include "base/guarded.hpp"
#include "origin/server_origin.hpp"

namespace velmo {

// A server the user chose on the connect page whose pages have not loaded yet. The saved
// choice stays as it was until they do, so giving up on the new server (Cancel, "Change
// server…", quitting) leaves the user where they were.
struct ConnectAttempt {
    ServerOrigin server;
    // The server the main window was connected to before.
    std::optional<ServerOrigin> previous;
    // Its last load failed; a later one that finishes may still make it the choice.
    bool failed = false;
};

using PendingConnection = Guarded<std::optional<ConnectAttempt>>;

}  // namespace velmo
