#include "updater/update_commands.hpp"

#include "updater/pending_install.hpp"

namespace velmo {

StartupStatus startup_status(App& app) {
    app.state.startup.launch.page_seen();
    return app.state.startup.status.get();
}

std::optional<std::string> update_status(App& app) {
    // Reads only the version: the pending archive stays where it is.
    std::optional<std::string> version;
    app.state.pending_update.update([&](const std::optional<PendingRecord>& pending) {
        if (pending) version = pending->update.version;
    });
    return version;
}

void install_update(App& app) { install_pending_update(app); }

}  // namespace velmo
