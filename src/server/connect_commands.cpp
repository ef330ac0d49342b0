// Placeholder until choosing a server lands.
#include "server/connect_commands.hpp"

namespace velmo {

CurrentServer current_server(App& app) { return {std::nullopt, app.config.dev_build}; }

Result<void> connect(App&, std::string_view, std::string_view) { return fail("Connecting is not available yet."); }

Result<void> change_server(App& app) { return reset_server_choice(app); }

Result<void> reset_server_choice(App&) { return fail("Changing the server is not available yet."); }

void show_main_window(App& app) {
    if (!app.shell.has_window(MAIN_WINDOW)) return;
    (void)app.shell.unminimize_window(MAIN_WINDOW);
    (void)app.shell.show_window(MAIN_WINDOW);
    (void)app.shell.focus_window(MAIN_WINDOW);
}

}  // namespace velmo
