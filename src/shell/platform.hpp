#pragma once

// Building and running the desktop backend, without exposing any toolkit type.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.hpp"
#include "base/tasks.hpp"
#include "shell/command_options.hpp"
#include "shell/events.hpp"
#include "shell/shell.hpp"

namespace velmo {

struct WindowStateSettings {
    std::vector<std::string> never_remembered;  // labels
    std::vector<std::string> applied_on_reveal;  // labels whose geometry is applied by apply_window_geometry
};

struct ShellSettings {
    WindowStateSettings window_state;
    // The command line's options, and what they ask of a start.
    std::vector<CommandOption> options;
    OptionsDecision answer_options;
    // Said on standard error after an option that was not understood; "{}" is the program.
    std::string see_help;
};

// The desktop, and its event loop, to which workers post their results.
class PlatformShell : public Shell, public LoopPoster {
public:
    // Runs the event loop; calls events.setup() once it is ready, with the start's facts.
    // Returns the exit status.
    virtual int run(ShellEvents& events) = 0;
};

// Answers the command line when it asks for no run (--help, --version, an unknown option),
// before anything needs a display: the exit status, or nullopt when the start goes on.
std::optional<int> answer_command_line(const Config& config, const ShellSettings& settings, int argc, char** argv);

// The proxy the desktop's network settings name for the address ("http://host:port",
// "socks5://host:port", ...); nothing for a direct connection. May block: workers only.
std::optional<std::string> desktop_proxy_for(std::string_view url);

// Builds the desktop backend; fails when, for example, there is no display.
Result<std::unique_ptr<PlatformShell>> build_platform_shell(const Config& config, const ShellSettings& settings,
                                                            int argc, char** argv);

}  // namespace velmo
