#pragma once

#include <optional>
#include <string>

#include "origin/server_origin.hpp"
#include "shell/events.hpp"

namespace velmo {

// The last load of the connected server's pages in the main window that failed.
struct ServerFailure {
    ServerOrigin server;
    std::string address;  // what could not be loaded, and what "Try again" loads
    LoadFailure reason = LoadFailure::other;
    // "Try again" was pressed since this failure.
    bool retried = false;
    // How many times in a row "Try again" has ended in a failure again.
    unsigned repeats = 0;
    // The server's certificate, when it was not trusted.
    std::optional<UntrustedCertificate> certificate;
};

using LastServerFailure = std::optional<ServerFailure>;

}  // namespace velmo
