#pragma once

// The servers an administrator's policy names, as the client uses them.

#include <vector>

#include "origin/server_origin.hpp"
#include "shell/policy.hpp"

namespace velmo {

// The policy's server addresses, in order, each once; the first is opened when the user
// has chosen none.
std::vector<ServerOrigin> policy_servers(const Policy& policy);
// The policy names servers and the user may neither change nor add one.
bool servers_locked(const Policy& policy);

}  // namespace velmo
