#include "client/lifecycle.hpp"

#include "base/dropped_failure.hpp"
#include "presenting/showing_main_window.hpp"

namespace velmo {

bool handle_close_request(App& app, std::string_view label) {
    if (window_of_view(label) != MAIN_WINDOW) return false;
    // A hidden window could only come back through the tray; where the desktop shows
    // none, closing the window ends the client instead.
    if (app.shell.tray_host_present()) {
        ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::hide));
    } else {
        app.shell.exit(0, std::nullopt);
    }
    return true;
}

void handle_reopen(App& app) { show_main_window(app); }

}  // namespace velmo
