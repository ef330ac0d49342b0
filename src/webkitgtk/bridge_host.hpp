#pragma once

// The UI-process end of the page bridge: receives the calls that the web-process
// extension forwards, hands them to the application and sends its answer back, now or
// later.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Points the web context at the extension that installs the bridge in every page.
void prepare_web_context(WebKitWebContext* context);

// Answers the calls made by pages of one window; events outlives the view.
void attach_bridge(WebKitWebView* view, std::string label, ShellEvents& events);

}  // namespace velmo::webkitgtk
