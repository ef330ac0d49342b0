#pragma once

#include <string_view>

#include "app/app.hpp"

namespace velmo {

inline constexpr std::string_view STARTUP_UPDATE_FAILED = "startup update failed: {}";

// The start-up task behind the launch window: checks for an update and installs it and
// restarts, or hands over to the main window once it has loaded (at most 8 seconds) and
// closes the launch window.
void run_startup_update(App app);
// The main window's page-load hook.
void mark_main_loaded(App& app, bool finished);

}  // namespace velmo
