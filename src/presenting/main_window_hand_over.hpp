#pragma once

#include "shell/events.hpp"
#include "state/app.hpp"

namespace velmo {

// The launch window gives way to the main window: once the main window's page has loaded
// (or after 8 seconds at most) the main window shows, unless the start is in the
// background and a tray host is there to bring it back, and the launch window closes (a
// launch window whose page was seen stays at least LAUNCH_SHOWN_AT_LEAST). Runs on the event
// loop and returns at once: the page-load event or a timer goes on with it.
void hand_over_to_main_window(App app);

// How far the main window's page has come: the server's answer and the finished load are
// what start-up waits for; a finished load goes on with a hand-over waiting for it.
void mark_main_loaded(App& app, PageLoad stage);

}  // namespace velmo
