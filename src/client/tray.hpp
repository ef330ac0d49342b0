#pragma once

#include <string>
#include <string_view>

#include "state/app.hpp"
#include "updater/pending_install.hpp"
#include "shell/events.hpp"

namespace velmo {

inline constexpr std::string_view OPEN_ITEM = "open";
inline constexpr std::string_view CHANGE_ITEM = "change";
inline constexpr std::string_view CHECK_UPDATES_ITEM = "check-updates";
inline constexpr std::string_view QUIT_ITEM = "quit";

// The tray icon with its menu.
Result<void> build_tray(App& app);
// The chosen menu item, by id; an unknown id does nothing.
void handle_tray_menu(App& app, std::string_view id);

}  // namespace velmo
