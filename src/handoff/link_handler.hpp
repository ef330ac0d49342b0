#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "handoff/monotonic_clock.hpp"
#include "url/url.hpp"

namespace velmo {

inline constexpr std::string_view LINK_HOST = "auth";
inline constexpr std::string_view COMPLETION_PATH = "/desktop-auth";
// A sign-in link is accepted up to and including this age.
inline constexpr std::chrono::seconds SIGN_IN_LIFETIME{600};

// Shows the server where it is open and gives the view that shows it; nothing when it is
// not open.
using SwitchToServer = std::function<std::optional<std::string>(App&, const ServerOrigin&)>;

// Completes the pending sign-in with the first link, in order, that carries its state in
// time: the main window switches to the server that began it, loads the server's
// completion page and comes forward. Links that fail a check are dropped without a word.
void handle_deep_links(App& app, const std::vector<url::Url>& links, const SwitchToServer& switch_to,
                       const MonotonicClock& clock = monotonic_now);

}  // namespace velmo
