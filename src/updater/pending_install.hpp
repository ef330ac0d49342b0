#pragma once

#include <string_view>

#include "state/app.hpp"

namespace velmo {

// The tray item that applies a pending update, and its label once one is ready.
inline constexpr std::string_view RESTART_ITEM = "restart-to-update";
inline constexpr std::string_view RESTART_LABEL = N_("Restart to update");
inline constexpr std::string_view NO_UPDATE_LABEL = N_("No update waiting");
inline constexpr std::string_view COULD_NOT_UPDATE = N_("Couldn't update");

// Enables the tray's restart item and names it "Restart to update"; failures are ignored.
void show_update_ready_in_tray(App& app);

// Takes the pending update out and restarts into it, moving its staged bundle into place,
// or installing it from the archive when it is not staged (or the move fails); a failed
// install is told in a notification. Nothing happens when no update is pending. Takes the
// update out on the loop, installs on a worker and restarts back on the loop.
void install_pending_update(App app);

// At quit: a staged update takes the install place, so the next start runs it.
void apply_staged_update_at_quit(App& app);

}  // namespace velmo
