#pragma once

// Forgetting what the engine keeps for a server: its cookies, storage and caches.

#include <string_view>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// Removes every kind of website data the context holds for the origin's host; the work
// finishes in the background and a failure leaves the data as it was.
void forget_site_data(WebKitWebContext* context, std::string_view origin);

}  // namespace velmo::webkitgtk
