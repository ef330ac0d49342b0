#pragma once

// The engine's settings for the client's windows, chosen for a chat client rather than left
// at the engine's web-browser defaults.

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// Before the first view: caches of the shared web context.
void configure_web_context(WebKitWebContext* context);
// Every view, before it loads its first page.
void configure_view(WebKitSettings* settings);

}  // namespace velmo::webkitgtk
