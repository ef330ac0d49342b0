#pragma once

// The webview's signals translated into the application's hooks: navigation, new windows,
// page loads and permission requests. Decisions stay with the application.

#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// The script that marks every document of a window with its title-bar kind.
std::string titlebar_marker_script(std::string_view marker);

// Adds the marker script to the view's top frame, at the start of every page load.
void add_titlebar_marker(WebKitWebView* view, std::string_view marker);

// Never creates a window on a page's request; with hooks, reports it as a new-window event
// of the view with the label.
void refuse_new_windows(WebKitWebView* view, std::string_view label, ShellEvents* hooks);

// Loads the address as the client's own navigation: the navigation hook reports it as one
// the client asked for, which a page's own navigations never are.
void load_by_client(WebKitWebView* view, const std::string& url);

// Routes navigation, page-load and permission signals of the view to events, naming the
// view by its label; the window is the parent of the permission prompt. events outlives the view.
void connect_page_hooks(WebKitWebView* view, GtkWindow* window, std::string_view label, ShellEvents& events);

}  // namespace velmo::webkitgtk
