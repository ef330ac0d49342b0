/*
 * Small entry points that read the startup status and the pending version from the App state and
 * pass installation to install_pending_update.
 */
#include "updater/update_commands.hpp"

#include "updater/pending_install.hpp"

namespace velmo {

StartupStatus startup_status(App& app) {
    app.state.startup.launch.page_seen();
    return app.state.startup.status;
}

std::optional<std::string> update_status(App& app) {
    if (!app.state.pending_update) return std::nullopt;
    return app.state.pending_update->update.version;
}

void install_update(App& app) { install_pending_update(app); }

}  // namespace velmo
