#pragma once

// The menu a right click opens in the main window: what a chat needs, and nothing that
// opens a window, downloads without asking, leaves the server or opens developer tools.

#include "shell/context_menu.hpp"

namespace velmo {

ContextMenuItems context_menu_items(const ContextMenuTarget& target);

}  // namespace velmo
