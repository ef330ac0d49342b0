#pragma once

// The checks after start-up: every six hours in the background, and when the user asks
// from the tray. A found update is downloaded, verified and installed at once, then kept
// as the pending update until the user restarts into it.

#include <chrono>
#include <functional>
#include <string>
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

// An update downloaded and verified in the background: staged beside the running bundle on
// a worker (a failure only means it is installed from the archive when applied), then, on
// the loop, kept as the pending update, told in a notification and offered in the tray.
void keep_ready_update(App app, UpdateInfo update, VerifiedArchive archive);
// The loop's half of keep_ready_update. The same version already pending is not told again.
void offer_ready_update(App& app, PendingRecord record);

// What a failed check does, on the loop, with the reason.
using CheckFailed = std::function<void(App& app, const std::string& reason)>;

// Starts a check from the loop: the search, download and staging run on a worker, and
// what they found comes back to the loop. interactive: the user asked, so finding nothing
// new is told too.
void check_for_update(App app, bool interactive, CheckFailed failed);

// One background check: a failure is one line on standard error.
void periodic_check(App app);
// Runs periodic_check once the interval has passed, and again after every interval, for as
// long as the process lives; no thread waits in between. Each check is due on time even
// when an earlier one has not ended (a server that answers ever so slowly).
void run_periodic_checks(App app, std::chrono::milliseconds interval = PERIODIC_CHECK_INTERVAL);

}  // namespace velmo
