#pragma once

// Zooming a window's page: Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl with the wheel. Each
// request goes to the application, which answers with the level to show.

#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// Shows the page at level and connects the keys and the wheel; events outlives the window.
void connect_zoom(WebKitWebView* view, GtkWindow* window, std::string_view label, double level, ShellEvents& events);

}  // namespace velmo::webkitgtk
