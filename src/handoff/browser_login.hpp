#pragma once

#include <string_view>

#include "base/translate.hpp"
#include "state/app.hpp"
#include "handoff/monotonic_clock.hpp"

namespace velmo {

inline constexpr std::string_view CHOOSE_SERVER_FIRST = N_("Choose a server first");
inline constexpr std::string_view SIGN_IN_PATH = "/desktop-login";

// Sends the user to the server's sign-in page in the system browser with a fresh state
// token, remembered with the time as the one pending sign-in.
Result<void> begin_browser_login(App& app, const MonotonicClock& clock = monotonic_now);

}  // namespace velmo
