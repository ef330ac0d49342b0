#pragma once

#include "shell/platform.hpp"

namespace velmo {

inline constexpr std::string_view WINDOW_STATE_FILE = ".window-state.json";

// The facilities the client switches on, in order, and the geometry store's settings.
ShellSettings shell_settings();

}  // namespace velmo
