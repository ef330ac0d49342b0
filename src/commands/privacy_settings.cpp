#include "commands/privacy_settings.hpp"

namespace velmo {

PrivacyPane privacy_pane(std::string_view kind) {
    if (kind == "camera") return PrivacyPane::camera;
    if (kind == "screen") return PrivacyPane::screen;
    return PrivacyPane::microphone;
}

Result<void> open_privacy_settings(App& app, std::string_view kind) {
    return app.shell.open_privacy_settings(privacy_pane(kind));
}

}  // namespace velmo
