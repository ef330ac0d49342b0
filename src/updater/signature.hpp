#pragma once

#include <cstdint>
#include <span>

#include "base/result.hpp"
#include "app/update_info.hpp"

namespace velmo {

// Checks the update's minisign signature over the archive against its public key.
Result<void> verify_update_signature(const UpdateInfo& update, std::span<const std::uint8_t> archive);

}  // namespace velmo
