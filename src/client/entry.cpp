// The client's entry point: builds the desktop shell and runs its event loop. The only
// file that knows both the application and the desktop backend.

#include <cstdio>
#include <cstdlib>

#include "base/config.hpp"
#include "base/task_pool.hpp"
#include "base/translate.hpp"
#include "bridge/built_in_grants.hpp"
#include "commands/command_table.hpp"
#include "client/app_events.hpp"
#include "client/shell_settings.hpp"
#include "updater/network_update_steps.hpp"
#include "shell/platform.hpp"

namespace {
constexpr const char* FAILED_TO_START = "failed to start Velmo";
}

int main(int argc, char** argv) {
    // Before anything is written: the user's language, and the charset of --help.
    velmo::start_translations();
    const auto& config = velmo::app_config();
    const auto settings = velmo::shell_settings();
    if (const auto answered = velmo::answer_command_line(config, settings, argc, argv)) return *answered;
    velmo::SharedState state;
    velmo::GrantRegistry grants(velmo::built_in_capabilities(), velmo::command_permissions());
    auto shell = velmo::build_platform_shell(config, settings, argc, argv);
    if (!shell) {
        std::fprintf(stderr, "%s: %s\n", FAILED_TO_START, shell.error().c_str());
        return 1;
    }
    // The updates go through the proxy the pages use.
    velmo::NetworkUpdateSteps updates(config, velmo::desktop_proxy_for);
    velmo::TaskPool tasks(*shell.value());
    velmo::SavedFiles saved(tasks);
    velmo::StartFacts facts;
    velmo::AppEvents events(
        velmo::App{*shell.value(), tasks, facts, config, state, grants, velmo::command_table(), updates, saved},
        facts);
    const int status = shell.value()->run(events);
    // A run that ended before its exit was announced (a failed set-up) still leaves its files.
    saved.flush();
    // Background tasks may still hold the application handle; end the process without
    // tearing down the state they use.
    std::fflush(nullptr);
    std::_Exit(status);
}
