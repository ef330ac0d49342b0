#pragma once

// Tells the application when the process of a view's page ends or stops answering.

#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Reports the view's process ending and its answering, naming the view by its label; the
// reports come from the event loop once the engine's signal is done, and never for a view
// that is gone by then. events outlives the view.
void watch_page_process(WebKitWebView* view, std::string_view label, ShellEvents& events);

}  // namespace velmo::webkitgtk
