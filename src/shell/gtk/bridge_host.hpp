#pragma once

// The UI-process end of the page bridge: receives the calls that the web-process
// extension forwards, checks them against the grants and answers them.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/events.hpp"
#include "shell/grants.hpp"

namespace velmo::gtk {

// Points the web context at the extension that installs the bridge in every page.
void prepare_web_context(WebKitWebContext* context);

// Answers the calls made by pages of one window. grants and events outlive the view.
void attach_bridge(WebKitWebView* view, GtkWindow* window, std::string label, const GrantRegistry& grants,
                   ShellEvents& events);

}  // namespace velmo::gtk
