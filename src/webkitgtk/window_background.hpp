#pragma once

// The colour a window and its view show before the page paints its first frame. Once the
// first page is on screen the view's background is the engine's own (white), as in a
// browser, so a later page that sets no background of its own stays readable.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// colour: "#rrggbb". An unreadable colour leaves the toolkit's.
void paint_background(GtkWindow* window, WebKitWebView* view, const std::string& colour);

}  // namespace velmo::webkitgtk
