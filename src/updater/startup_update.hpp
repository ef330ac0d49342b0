#pragma once

#include <chrono>
#include <string_view>

#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view STARTUP_UPDATE_FAILED = "startup update failed: {}";
// How long the launch window waits for an archive's download before the main window shows
// and the download goes on as a background update.
inline constexpr auto DOWNLOAD_BOUND = std::chrono::seconds(20);
// How often the pace of the download is looked at after its first stretch.
inline constexpr auto PACE_CHECK_INTERVAL = std::chrono::milliseconds(1000);

// The start-up task behind the launch window: checks for an update and installs it and
// restarts, or hands over to the main window. A download that outlasts the bound, or falls
// below the minimum pace (see DownloadPace), ends as a pending update, offered for a
// restart as one found by a later check. Runs on the loop and returns at once: the network
// and disk work runs on workers, and each result comes back to the loop.
void run_startup_update(App app);

}  // namespace velmo
