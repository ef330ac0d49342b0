#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/translate.hpp"
#include "base/result.hpp"
#include "state/update_info.hpp"

namespace velmo {

inline constexpr std::string_view DIFFERENT_KEY = N_("The signature was created with a different key than the one provided");
inline constexpr std::string_view VERIFICATION_FAILED = N_("The signature verification failed");
inline constexpr std::string_view UNEXPECTED_ALGORITHM = N_("Unexpected signature algorithm");

inline constexpr std::string_view SIGNED_FOR_OTHER_MACHINE =
    N_("The update was signed as {} for {} computers, not for this {} computer");

// The text refusing an archive signed for another release than the manifest announced.
std::string signed_version_mismatch(std::string_view signed_version, std::string_view announced_version);

// Checks the archive (its digest for the prehashed form) against update.signature with the configuration's key (update.public_key):
// the minisign signature (plain "Ed" or prehashed "ED"), its trusted comment, the version
// the trusted comment names, if any, and the processor of the archive it names
// ("file:velmo-<version>-linux-<arch>.tar.gz"), if any, against this build's.
Result<void> verify_update_signature(const UpdateInfo& update, const ArchiveFile& archive);

}  // namespace velmo
