#pragma once

// F5 and Ctrl+R reload the window's page, as in a browser.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// The view lives as long as the window.
void add_reload_keys(GtkWindow* window, WebKitWebView* view);

}  // namespace velmo::webkitgtk
