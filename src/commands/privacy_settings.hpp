#pragma once

#include <string_view>

#include "app/app.hpp"

namespace velmo {

// The settings pane for a kind of device access: "camera", "screen", anything else the
// microphone. Bytes are compared exactly.
PrivacyPane privacy_pane(std::string_view kind);

// Which settings program opens the pane on the desktops named in XDG_CURRENT_DESKTOP
// (colon-separated, the first known one decides); fails with a text that names what is
// missing when the desktop has no such program or pane.
Result<SettingsLaunch> privacy_settings_launch(std::string_view desktops, PrivacyPane pane);

// Opens the desktop's privacy settings for the kind; fails with a text for the user.
Result<void> open_privacy_settings(App& app, std::string_view kind);

}  // namespace velmo
