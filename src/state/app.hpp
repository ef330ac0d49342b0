#pragma once

// The application handle that every routine, command and hook receives.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/ended_attempt.hpp"
#include "state/handoff.hpp"
#include "state/opening_budget.hpp"
#include "state/page_processes.hpp"
#include "state/pending_update.hpp"
#include "state/saved_files.hpp"
#include "state/server_failure.hpp"
#include "state/server_list.hpp"
#include "state/window_labels.hpp"
#include "state/startup.hpp"
#include "state/update_steps.hpp"
#include "base/config.hpp"
#include "base/tasks.hpp"
#include "grants/grants.hpp"
#include "shell/shell.hpp"

namespace velmo {

struct CommandEntry;

// The state of the whole run, created in this order before the shell starts. Read and
// written on the event-loop thread only; workers get copies and post their results back.
struct SharedState {
    PendingUpdate pending_update;
    Startup startup;
    Handoff handoff;
    // What the page for an unreachable server names; set when a load of the server fails.
    LastServerFailure server_failure;
    // How many more addresses may go to the desktop's opener now.
    OpeningBudget openings;
    // The servers kept open, each in a view of the main window, the one shown, the page for
    // adding one and a server chosen that has not answered yet. The event loop's alone.
    ServerList servers;
    // The last server tried from the connect page and given up, until the page has shown it.
    std::optional<EndedAttempt> ended_attempt;
    // The processes of the views' pages that ended or stopped answering.
    PageProcesses page_processes;
    // The origins whose pages may show the web's notifications: every listed server's and the
    // server last granted.
    std::vector<std::string> web_notification_origins;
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
    // The files kept between runs; nothing else opens them.
    SavedFiles& saved;
};

}  // namespace velmo
