#pragma once

#include <string>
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
// The camera and the microphone are granted without asking only to the server's own
// pages; the screen is never shared without asking.
// Each view of the main window by its own server (view empty: the window's first view).
MediaDecision media_permission_policy(App& app, MediaKind kind, std::string_view view = {});
// A request for several kinds is granted only when every kind is; otherwise the user is
// asked, with the page's origin named.
MediaAnswer media_answer(App& app, const MediaRequest& request);
// The origin part of an address as the prompt names it ("https://chat.example.org"); the
// address itself when it has no origin of its own.
std::string prompt_origin(std::string_view page_url);

}  // namespace velmo
