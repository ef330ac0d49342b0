#pragma once

#include <optional>
#include <string>

#include "state/app.hpp"
#include "state/startup.hpp"

namespace velmo {

StartupStatus startup_status(App& app);
// Version of the update waiting to be installed, if any.
std::optional<std::string> update_status(App& app);
// Installs the pending update and restarts; does nothing when none is pending.
void install_update(App& app);

}  // namespace velmo
