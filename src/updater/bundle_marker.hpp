#pragma once

#include <string_view>

namespace velmo {

// A self-contained bundle is a folder holding the program at its root next to this
// marker, a JSON object {"identifier": "...", "version": "..."}. Only a folder that
// carries it is ever replaced by an update.
inline constexpr std::string_view BUNDLE_MARKER_FILE = "velmo-bundle.json";
// The bundle kind in the platform keys of the update manifest: "linux-x86_64-bundle".
inline constexpr std::string_view BUNDLE_KIND = "bundle";

}  // namespace velmo
