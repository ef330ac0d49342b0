#pragma once

// The application handle that every routine, command and hook receives.

#include <span>
#include <string_view>

#include "state/connect_attempt.hpp"
#include "state/handoff.hpp"
#include "state/opening_budget.hpp"
#include "state/pending_update.hpp"
#include "state/server_failure.hpp"
#include "state/server_list.hpp"
#include "state/server_state.hpp"
#include "state/startup.hpp"
#include "state/update_steps.hpp"
#include "base/config.hpp"
#include "base/tasks.hpp"
#include "grants/grants.hpp"
#include "shell/shell.hpp"

namespace velmo {

inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view LAUNCH_WINDOW = "updater";
// The views of the main window after its first are labelled "main/2", "main/3", ...
inline constexpr char VIEW_LABEL_SEPARATOR = '/';

// The window a view belongs to; a window's own label names itself.
constexpr std::string_view window_of_view(std::string_view label) {
    return label.substr(0, label.find(VIEW_LABEL_SEPARATOR));
}

struct CommandEntry;

// The state of the whole run, created in this order before the shell starts. Read and
// written on the event-loop thread only; workers get copies and post their results back.
struct SharedState {
    ServerState server;
    PendingUpdate pending_update;
    Startup startup;
    Handoff handoff;
    // What the page for an unreachable server names; set when a load of the server fails.
    LastServerFailure server_failure;
    // How many more addresses may go to the desktop's opener now.
    OpeningBudget openings;
    // A server chosen on the connect page that has not answered yet.
    PendingConnection connecting;
    // The servers kept open, each in a view of the main window, and the one shown.
    ServerListState servers;
};

struct App {
    Shell& shell;
    // Where long work runs, off the event-loop thread, and how its results come back.
    Tasks& tasks;
    // What the desktop told at start; filled before set-up runs.
    const StartFacts& facts;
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
