#pragma once

#include <optional>
#include <string>

#include "app/handoff.hpp"
#include "base/config.hpp"
#include "base/guarded.hpp"
#include "app/server_state.hpp"
#include "shell/shell.hpp"
#include "app/pending_update.hpp"
#include "app/startup.hpp"

namespace velmo {

inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view LAUNCH_WINDOW = "updater";
inline constexpr std::string_view TRAY_ID = "tray";

// The shared state of the whole run, created in this order before the shell starts.
struct SharedState {
    ServerState server;
    PendingUpdate pending_update;
    Startup startup;
    Handoff handoff;
    // Id of the tray menu item that installs a pending update; set when the tray is built.
    Guarded<std::optional<std::string>> restart_item;
};

// What every routine, command and hook receives.
struct App {
    Shell& shell;
    const Config& config;
    SharedState& state;
};

}  // namespace velmo
