#pragma once

#include <string_view>

#include "state/app.hpp"

namespace velmo {

// The settings pane for a kind of device access: "camera", "screen", anything else the
// microphone. Bytes are compared exactly.
PrivacyPane privacy_pane(std::string_view kind);

// Opens the desktop's privacy settings for the kind; fails with a text for the user.
Result<void> open_privacy_settings(App& app, std::string_view kind);

}  // namespace velmo
