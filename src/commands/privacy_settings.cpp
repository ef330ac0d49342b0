#include "commands/privacy_settings.hpp"

namespace velmo {
namespace {

#if defined(__APPLE__)
constexpr std::string_view CAMERA_SETTINGS = "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
constexpr std::string_view SCREEN_SETTINGS =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
constexpr std::string_view MICROPHONE_SETTINGS =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
#else
// Free desktops have no common address for these panes. "settings:" is the scheme that
// desktops which expose their settings panes as addresses claim; where none is claimed
// the opener fails and the page shows its text.
constexpr std::string_view CAMERA_SETTINGS = "settings://privacy/camera";
constexpr std::string_view SCREEN_SETTINGS = "settings://privacy/screen";
constexpr std::string_view MICROPHONE_SETTINGS = "settings://privacy/microphone";
#endif

}  // namespace

std::string_view privacy_settings_address(std::string_view kind) {
    if (kind == "camera") return CAMERA_SETTINGS;
    if (kind == "screen") return SCREEN_SETTINGS;
    return MICROPHONE_SETTINGS;
}

Result<void> open_privacy_settings(App& app, std::string_view kind) {
    return app.shell.open_url(privacy_settings_address(kind));
}

}  // namespace velmo
