#pragma once

#include <optional>

#include <glib.h>

#include "shell/events.hpp"

namespace velmo::webkitgtk {

// What a failed load of a top document means to the user; nullopt for loads that did not
// fail on the network or at the engine's port rules: refused by the navigation policy, turned into a download, or
// interrupted by another load.
std::optional<LoadFailure> load_failure_of(const GError* error);

}  // namespace velmo::webkitgtk
