#pragma once

// What a page of a window with policy hooks may use: one answer for every permission the
// engine asks about.

#include <string>
#include <string_view>

#include "shell/events.hpp"
#include "state/app.hpp"

namespace velmo {

// The camera and the microphone are allowed without asking only to the server's own pages
// (each view of the main window by its own server; view empty: the window's first view);
// the screen and unnamed capture devices always ask. The list of devices goes where the
// microphone would be allowed. Notifications go to the origins granted them
// (SharedState::web_notification_origins); the pointer may be locked (the engine asks only
// after a user gesture). Location, clipboard reading, media keys, storage access, plug-ins
// and whatever else are refused.
PermissionAnswer permission_policy(App& app, PermissionKind kind, const PermissionRequest& request);
// A request for several kinds is allowed only when every kind is, denied when any is;
// otherwise the user is asked, with the page's origin named.
PermissionDecision permission_answer(App& app, const PermissionRequest& request);
// The origin part of an address as the prompt names it ("https://chat.example.org"); the
// address itself when it has no origin of its own.
std::string prompt_origin(std::string_view page_url);

}  // namespace velmo
