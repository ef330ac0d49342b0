#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/archive_file.hpp"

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
    // PEM files of certificate authorities trusted in addition to the system's store.
    std::vector<std::filesystem::path> authorities;
};

// An archive whose signature passed the check against the update's key. Only the
// verification step makes one, and only such an archive is installed.
class VerifiedArchive {
public:
    // For the verification step alone: the file has passed the check.
    static VerifiedArchive checked(ArchiveFile file) { return VerifiedArchive(std::move(file)); }
    const ArchiveFile& file() const { return file_; }

private:
    explicit VerifiedArchive(ArchiveFile file) : file_(std::move(file)) {}
    ArchiveFile file_;
};

// What the configuration says about installing: the identifier the new bundle must carry,
// and the program that authorises an install the user may not make alone.
struct InstallTarget {
    std::string identifier;
    std::string authorisation_program;
};

// Called for each received chunk with its length and the announced total, if any.
using ChunkObserver = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;

}  // namespace velmo
