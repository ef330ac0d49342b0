#include "main/lifecycle.hpp"

#include "app/showing_main_window.hpp"
#include "base/dropped_failure.hpp"

namespace velmo {

bool handle_close_request(App& app, std::string_view label) {
    if (label != MAIN_WINDOW) return false;
    ignore_in_passing(app.shell.hide_window(MAIN_WINDOW));
    return true;
}

void handle_reopen(App& app) { show_main_window(app); }

}  // namespace velmo
