#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "state/update_info.hpp"
#include "updater/http_client.hpp"

namespace velmo {

// Archives above this size are refused rather than held in memory.
inline constexpr std::uint64_t MAX_ARCHIVE_SIZE = std::uint64_t{2} << 30;
inline constexpr std::string_view ARCHIVE_TOO_LARGE = "The update archive is larger than 2 GiB";
inline constexpr std::string_view ARCHIVE_OUT_OF_MEMORY = "Not enough memory to hold the update archive";

// "`Download request failed with status: 404 Not Found`".
std::string download_status_failure(long status, std::string_view reason);

// The whole archive in one buffer; the observer (may be empty) sees each chunk before it is kept.
// The proxy lookup (may be empty) names the desktop's proxy for the archive's address.
Result<std::vector<std::uint8_t>> download_update(const UpdateInfo& update, const ChunkObserver& observer,
                                                  const ProxyLookup& proxy_for = {});

}  // namespace velmo
