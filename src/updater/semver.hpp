#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace velmo {

// major.minor.patch with optional pre-release (-a.1) and build (+b.2) parts.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

// A version without its leading "v" characters, as manifests and signatures may write it.
std::string_view drop_leading_v(std::string_view text);

Result<SemVer> parse_semver(std::string_view text);

// Major, minor, patch; a pre-release is lower than the release; pre-release identifiers part
// by part (numbers numerically and below words); build metadata last, in the same way.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace velmo
