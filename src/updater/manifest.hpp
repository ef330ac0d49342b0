#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "updater/semver.hpp"

namespace velmo {

// Where one platform's archive lies and its signature text.
struct PlatformEntry {
    std::string url;
    std::string signature;
};

// The update manifest as read; "url" and "signature" are only kept without "platforms".
struct Manifest {
    std::string version;  // leading "v" characters dropped
    SemVer semver;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<std::map<std::string, PlatformEntry>> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

// Larger answers are refused before they are read to the end.
inline constexpr std::size_t MAX_MANIFEST_SIZE = 1024 * 1024;

// One JSON object, no member given twice at any depth; unknown members are ignored.
Result<Manifest> read_manifest(std::string_view text);

}  // namespace velmo
