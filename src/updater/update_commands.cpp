#include "updater/update_commands.hpp"

namespace velmo {

StartupStatus startup_status(App& app) { return app.state.startup.status.get(); }

std::optional<std::string> update_status(App& app) {
    auto pending = app.state.pending_update.get();
    if (!pending) return std::nullopt;
    return pending->version;
}

// No update is ever found yet, so nothing can be pending.
void install_update(App&) {}

}  // namespace velmo
