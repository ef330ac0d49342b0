/*
 * Turns the policy's address texts into distinct origins.
 */
#include "state/policy_servers.hpp"

#include <algorithm>

namespace velmo {

std::vector<ServerOrigin> policy_servers(const Policy& policy) {
    std::vector<ServerOrigin> servers;
    for (const auto& text : policy.servers) {
        auto server = normalize_server_url(text);
        // Compared after normalising, so two spellings of one server count once; a text that fails
        // to normalise is passed over.
        if (server && std::find(servers.begin(), servers.end(), server.value()) == servers.end())
            servers.push_back(std::move(server).value());
    }
    return servers;
}

// A lock without one usable address does not count.
bool servers_locked(const Policy& policy) { return policy.lock_servers && !policy_servers(policy).empty(); }

}  // namespace velmo
