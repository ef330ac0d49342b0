#include "updater/update_commands.hpp"

namespace velmo {

StartupStatus startup_status(App& app) { return app.state.startup.status.get(); }

std::optional<std::string> update_status(App& app) {
    // Reads only the version: the pending archive stays where it is.
    std::optional<std::string> version;
    app.state.pending_update.update([&](const std::optional<ReadyUpdate>& pending) {
        if (pending) version = pending->version;
    });
    return version;
}

// No update is ever found yet, so nothing can be pending.
void install_update(App&) {}

}  // namespace velmo
