#include "main/lifecycle.hpp"

#include "server/connect_commands.hpp"

namespace velmo {

void reveal_main_window(App& app) {
    if (!app.shell.has_window(MAIN_WINDOW)) return;
    (void)app.shell.show_window(MAIN_WINDOW);
    (void)app.shell.apply_window_geometry(MAIN_WINDOW);
    (void)app.shell.focus_window(MAIN_WINDOW);
}

bool handle_close_request(App& app, std::string_view label) {
    if (label != MAIN_WINDOW) return false;
    (void)app.shell.hide_window(MAIN_WINDOW);
    return true;
}

void handle_reopen(App& app) { show_main_window(app); }

}  // namespace velmo
