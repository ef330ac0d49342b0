#pragma once

// Some addresses the engine will not load at all (one on a port it keeps closed, such as
// localhost:1): it commits an empty "about:blank" in their place and reports no failure,
// which leaves an empty window. This watch reports such a load as failed.

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Watches every load of the view's top document; events outlives the view.
void report_blocked_loads(WebKitWebView* view, std::string_view label, ShellEvents& events);

}  // namespace velmo::webkitgtk
