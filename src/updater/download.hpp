#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "state/update_info.hpp"
#include "updater/archive_writer.hpp"
#include "updater/http_client.hpp"

namespace velmo {

// The announced total of a response: its Content-Length value when that is an unsigned
// decimal number of visible ASCII characters (a leading "+" allowed) that fits 64 bits.
// `value` is the header's field value with the surrounding blanks already removed.
std::optional<std::uint64_t> announced_total(std::string_view value);

// "`Download request failed with status: 404 Not Found`".
std::string download_status_failure(long status, std::string_view reason);

// Streams the archive into an unnamed file in the folder (see ArchiveWriter); the observer
// (may be empty) sees each chunk before it is written. The proxy lookup (may be empty)
// names the desktop's proxy for the archive's address.
Result<ArchiveFile> download_update(const UpdateInfo& update, const std::filesystem::path& folder,
                                    const ChunkObserver& observer, const ProxyLookup& proxy_for = {});

}  // namespace velmo
