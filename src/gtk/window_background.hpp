#pragma once

// The colour a window and its view show before the page paints its first frame.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmo::gtk {

// colour: "#rrggbb". An unreadable colour leaves the toolkit's.
void paint_background(GtkWindow* window, WebKitWebView* view, const std::string& colour);

}  // namespace velmo::gtk
