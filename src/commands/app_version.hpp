#pragma once

#include <string>

#include "state/app.hpp"

namespace velmo {

// The configured version itself, never one read from the server or the installed files.
std::string app_version(App& app);

}  // namespace velmo
