#pragma once

// The two ways the main window comes forward. Once it has, no launch window opens.

#include "state/app.hpp"

namespace velmo {

// Un-minimises, shows and focuses the main window; failures (no main window yet) are ignored.
void show_main_window(App& app);
// Shows the main window with its remembered geometry and focuses it; does not un-minimise.
void reveal_main_window(App& app);
// The end of start-up: reveals the main window, or, for a start in the background, only
// gives the hidden window its remembered geometry, ready for whoever shows it first.
void reveal_main_window_unless_background(App& app);

}  // namespace velmo
