/*
 * Gathers the settings that main hands to the command line handling and to the platform shell:
 * which windows' geometry is remembered or applied on reveal, the options, and their translated
 * help hint.
 */
#include "client/shell_settings.hpp"

#include "state/app.hpp"
#include "client/command_options.hpp"

namespace velmo {

ShellSettings shell_settings() {
    return ShellSettings{
        .window_state =
            {
                .never_remembered = {std::string(LAUNCH_WINDOW)},
                .applied_on_reveal = {std::string(MAIN_WINDOW)},
            },
        .options = command_options(),
        .answer_options = [](const std::vector<std::string>& given) { return answer_command_options(app_config(), given); },
        .see_help = translate(SEE_HELP_TEXT),
    };
}

}  // namespace velmo
