#pragma once

// A page load that gets no answer gives up after a while. The engine itself waits for a
// server that accepts the connection and stays silent for minutes, with nothing on screen
// to say so; after LOAD_ANSWER_LIMIT without a response the load counts as failed with
// LoadFailure::timed_out, as a network time-out would.

#include <chrono>

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

constexpr std::chrono::seconds LOAD_ANSWER_LIMIT{30};

// Watches every load of the view's top document; events outlives the view.
void limit_load_time(WebKitWebView* view, std::string_view label, ShellEvents& events);

}  // namespace velmo::webkitgtk
