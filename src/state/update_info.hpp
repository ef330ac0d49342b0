#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmo {

// The description of a found update, handed from the check to download, verification and
// installation.
struct UpdateInfo {
    std::string version;          // the manifest's version, leading "v" characters dropped
    std::string current_version;  // the running version
    std::string download_url;     // the archive
    std::string signature;        // Base64 of the whole minisign signature file
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // Bounds a whole request; the callers clear it before downloading.
    std::optional<std::chrono::milliseconds> timeout;
    // The bundle folder that an installation replaces.
    std::filesystem::path install_place;
    // The configuration's updater key (Base64 of a minisign public key file).
    std::string public_key;
};

// Called for each received chunk with its length and the announced total, if any.
using ChunkObserver = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;

}  // namespace velmo
