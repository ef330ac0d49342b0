// The client's entry point: builds the desktop shell and runs its event loop.

#include <cstdio>
#include <cstdlib>

#include "main/app_events.hpp"
#include "base/config.hpp"
#include "main/shell_settings.hpp"
#include "shell/platform.hpp"

namespace {
constexpr const char* FAILED_TO_START = "failed to start Velmo";
}

int main(int argc, char** argv) {
    const auto& config = velmo::app_config();
    velmo::SharedState state;
    auto shell = velmo::build_platform_shell(config, velmo::shell_settings(), argc, argv);
    if (!shell) {
        std::fprintf(stderr, "%s: %s\n", FAILED_TO_START, shell.error().c_str());
        return 1;
    }
    velmo::AppEvents events(velmo::App{*shell.value(), config, state});
    const int status = shell.value()->run(events);
    // Background tasks may still hold the application handle; end the process without
    // tearing down the state they use.
    std::fflush(nullptr);
    std::_Exit(status);
}
