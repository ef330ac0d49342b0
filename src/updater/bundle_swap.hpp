#pragma once

#include <cstdint>
#include <optional>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "state/archive_file.hpp"
#include "updater/start_probe.hpp"

namespace velmo {

inline constexpr std::string_view NOT_AN_INSTALLED_BUNDLE = N_("The application is not installed as a bundle that can be updated");
inline constexpr std::string_view NOT_ON_SAME_MOUNT = "temp directory is not on the same mount point as the app";
inline constexpr std::string_view MOVE_INTO_PLACE_FAILED = N_("Failed to move the new app into place");
inline constexpr std::string_view RESTORE_FAILED =
    N_("failed to install the update and to restore the previous app, which was left at {}");

// What an installation replaces and with which version.
struct BundleTarget {
    std::filesystem::path install_place;  // the running bundle's folder
    std::string_view identifier;          // the application's, as its marker names it
    std::string_view version;             // the announced version
    // Whose rights the new program is tried with before it replaces the old one;
    // nothing: this process's own.
    std::optional<ProbeUser> probe_user;
    // The handle of the folder holding the bundle, opened and checked by the caller (the
    // privileged helper); -1: the folder is opened from the install place's path.
    int folder = -1;
};

// Replaces the bundle at the install place with the one in the archive. The archive is
// unpacked into a temporary folder beside the bundle and checked, and its program must
// start and report the version, before anything at the install place changes; afterwards
// the temporary folder is gone and the old bundle waits at the previous bundle's place.
Result<void> install_bundle(const BundleTarget& target, const ArchiveFile& archive);

// Prepares the bundle in the archive as install_bundle does, but leaves it beside the
// running one, at the staged bundle's place, for apply_staged_bundle: a client that runs for
// days never has its files replaced under it.
Result<void> stage_bundle(const BundleTarget& target, const ArchiveFile& archive);

// Moves the staged bundle of the version into the install place, keeping the replaced one
// as the previous bundle.
Result<void> apply_staged_bundle(const BundleTarget& target);

// Where a staged bundle waits beside the install place.
std::filesystem::path staged_bundle_path(const std::filesystem::path& install_place);

// Puts the folder new_bundle at the install place and the old bundle at new_bundle's path.
// Where the file system cannot exchange two names in one step, the old bundle is moved to
// aside first (where it stays) and put back if the second move fails.
Result<void> swap_into_place(const std::filesystem::path& new_bundle, const std::filesystem::path& install_place,
                             const std::filesystem::path& aside);

// The two moves alone: the old bundle to aside, the new one into place, and the old one
// back when the second move fails.
Result<void> move_into_place(const std::filesystem::path& new_bundle, const std::filesystem::path& install_place,
                             const std::filesystem::path& aside);

// The prefix of the temporary folders an installation makes beside the bundle.
std::string temporary_prefix(const std::filesystem::path& install_place);

}  // namespace velmo
