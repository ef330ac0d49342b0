#pragma once

#include <chrono>
#include <string_view>

#include "state/app.hpp"
#include "base/result.hpp"

namespace velmo {

// The window keeps the desktop's own title bar on Linux, so pages need no drag strip or
// window buttons of their own; the marker still tells them they run inside the client.
inline constexpr std::string_view TITLEBAR_MARKER = "linux";

Result<void> create_main_window(App& app, std::string_view first_url, bool visible);
// The launch window shown while the start-up update runs.
// Opens the launch window unless the main window has been shown by now; a failure is
// written to the log and start-up goes on without it.
void open_launch_window(App& app);
// Looks every LAUNCH_DELAY whether the launch window is due, until it is or the main
// window has been shown.
void open_launch_window_when_due(App app, std::chrono::milliseconds waited = {});

}  // namespace velmo
