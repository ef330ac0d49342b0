#pragma once

#include <optional>
#include <string>

#include "shell/events.hpp"

namespace velmo {

// A server tried from the connect page that was given up: the page comes back with the text
// as the user typed it, for correcting, and why the server's page did not load.
struct EndedAttempt {
    std::string typed;
    // The server's host and port, as the message names it.
    std::string host;
    // Nothing when the user cancelled.
    std::optional<LoadFailure> failure;
};

}  // namespace velmo
