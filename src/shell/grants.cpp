// Placeholder until the bridge lands: grants nothing.
#include "shell/grants.hpp"

namespace velmo {

GrantRegistry::GrantRegistry(std::vector<Capability> built_in) : capabilities_(std::move(built_in)) {}

Result<void> GrantRegistry::add(Capability capability) {
    // Held while the vector grows, so that calls of add from several threads take turns; an equal
    // capability is appended again, not merged.
    std::lock_guard lock(mutex_);
    capabilities_.push_back(std::move(capability));
    return {};
}

bool GrantRegistry::allows(std::string_view, std::string_view, std::string_view) const { return false; }

std::vector<Capability> built_in_capabilities() { return {}; }

}  // namespace velmo
