#pragma once

#include <string_view>

#include "state/app.hpp"
#include "url/url.hpp"
#include "shell/events.hpp"

namespace velmo {

// Keeps the main window on the built-in pages (reached only when the client itself asks)
// and the chosen server; web and mail
// addresses go to the user's browser, everything else nowhere. Pages never get a window
// of their own: a new window's web or mail address goes to the browser.
NavigationDecision navigation_policy(App& app, const NavigationRequest& request);
// Web and mail addresses: the ones the browser or the mail program is given.
bool goes_to_browser(const url::Url& address);

}  // namespace velmo
