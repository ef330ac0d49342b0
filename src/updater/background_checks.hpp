#pragma once

// The checks after start-up: every six hours in the background, and when the user asks
// from the tray. A found update is downloaded, verified and installed at once, then kept
// as the pending update until the user restarts into it.

#include <chrono>
#include <string_view>

#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr auto PERIODIC_CHECK_INTERVAL = std::chrono::hours(6);
inline constexpr std::string_view UPDATE_CHECK_FAILED = "update check failed: {}";
inline constexpr std::string_view UP_TO_DATE_TITLE = N_("You're up to date");
inline constexpr std::string_view UP_TO_DATE_MESSAGE = N_("This is the latest version ({}).");
inline constexpr std::string_view READY_TITLE = N_("{} {} is ready");
inline constexpr std::string_view READY_MESSAGE =
    N_("Click \"Update available\" at the top of the app, or restart it, to update.");

// An update downloaded and verified in the background: staged beside the running bundle (a
// failure only means it is installed from the archive when applied), kept as the pending
// update, told in a notification and offered in the tray.
void keep_ready_update(App& app, UpdateInfo update, VerifiedArchive archive);

// interactive: the user asked, so finding nothing new is told too.
Result<void> check_for_update(App& app, bool interactive);

// One background check: a failure is one line on standard error.
void periodic_check(App& app);
// Runs periodic_check once the interval has passed, and again after every interval, for as
// long as the process lives; no thread waits in between. Each check is due on time even
// when an earlier one has not ended (a server that answers ever so slowly).
void run_periodic_checks(App app, std::chrono::milliseconds interval = PERIODIC_CHECK_INTERVAL);

}  // namespace velmo
