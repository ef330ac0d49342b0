#pragma once

// The webview's right-click menu, rebuilt from the items the application chooses.

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// events: where the items are asked for, and outlives the view; nullptr: the view shows no menu.
void connect_context_menu(WebKitWebView* view, ShellEvents* events);

}  // namespace velmo::webkitgtk
