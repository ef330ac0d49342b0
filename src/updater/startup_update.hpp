#pragma once

#include <string_view>

#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view STARTUP_UPDATE_FAILED = "startup update failed: {}";

// The start-up task behind the launch window: checks for an update and installs it and
// restarts, or hands over to the main window.
void run_startup_update(App app);

}  // namespace velmo
