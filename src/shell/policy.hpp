#pragma once

// What an organisation's administrator fixed for every user of the machine, in the
// system-wide policy file. An absent file is the empty policy: nothing is fixed.

#include <filesystem>
#include <string>
#include <vector>

namespace velmo {

struct Policy {
    // Normalised server addresses; the first is opened when the user has chosen none.
    std::vector<std::string> servers;
    // The user may neither change nor add a server.
    bool lock_servers = false;
    // No self-update: no checks, no tray item; the fleet is updated by other means.
    bool updates_off = false;
    // PEM files of certificate authorities trusted in addition to the system's store.
    std::vector<std::filesystem::path> certificates;

    friend bool operator==(const Policy&, const Policy&) = default;
};

}  // namespace velmo
