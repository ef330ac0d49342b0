#pragma once

// The application handle that every routine, command and hook receives.

#include <span>
#include <string_view>

#include "app/handoff.hpp"
#include "app/pending_update.hpp"
#include "app/server_failure.hpp"
#include "app/server_state.hpp"
#include "app/startup.hpp"
#include "app/update_steps.hpp"
#include "base/config.hpp"
#include "grants/grants.hpp"
#include "shell/shell.hpp"

namespace velmo {

inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view LAUNCH_WINDOW = "updater";
inline constexpr std::string_view TRAY_ID = "tray";

struct CommandEntry;

// The shared state of the whole run, created in this order before the shell starts.
struct SharedState {
    ServerState server;
    PendingUpdate pending_update;
    Startup startup;
    Handoff handoff;
    // What the page for an unreachable server names; set when a load of the server fails.
    LastServerFailure server_failure;
};

struct App {
    Shell& shell;
    const Config& config;
    SharedState& state;
    // Which page may use which permission; capabilities are added at run time.
    GrantRegistry& grants;
    // The commands that pages may call.
    std::span<const CommandEntry> commands;
    // How updates are found, fetched, checked and installed.
    UpdateSteps& updates;
};

}  // namespace velmo
