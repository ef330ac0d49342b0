#pragma once

// The two ways the main window comes forward.

#include "app/app.hpp"

namespace velmo {

// Un-minimises, shows and focuses the main window; failures are ignored, and nothing
// happens when there is no main window.
void show_main_window(App& app);
// Shows the main window with its remembered geometry and focuses it; does not un-minimise.
void reveal_main_window(App& app);

}  // namespace velmo
