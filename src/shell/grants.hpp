#pragma once

// Which page may use which permission: the built-in grants plus those added at run time.
// Platform-free so that it can be tested without a display.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/capability.hpp"
#include "shell/result.hpp"

namespace velmo {

class GrantRegistry {
public:
    explicit GrantRegistry(std::vector<Capability> built_in);

    Result<void> add(Capability capability);
    // frame_url: the address of the calling document as the engine knows it.
    bool allows(std::string_view window_label, std::string_view frame_url, std::string_view permission) const;

private:
    mutable std::mutex mutex_;
    std::vector<Capability> capabilities_;
};

// The grants of the built-in pages.
std::vector<Capability> built_in_capabilities();

}  // namespace velmo
