#pragma once

#include <string_view>

#include "app/app.hpp"
#include "shell/events.hpp"

namespace velmo {

// Keeps the main window on the built-in pages and the chosen server; web and mail
// addresses go to the user's browser, everything else nowhere.
NavigationDecision navigation_policy(App& app, std::string_view address);
// Pages never get a window of their own.
void new_window_policy(App& app, std::string_view address);
// Capture devices are granted without asking only to the server's own pages.
MediaDecision media_permission_policy(App& app, MediaKind kind);

}  // namespace velmo
