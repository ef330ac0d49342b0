#include "main/shell_settings.hpp"

#include "app/app.hpp"

namespace velmo {

ShellSettings shell_settings() {
    return ShellSettings{
        .facilities = {Facility::single_instance, Facility::deep_links, Facility::window_state,
                       Facility::notifications, Facility::updater, Facility::process_control,
                       Facility::url_opener},
        .window_state =
            {
                .file_name = std::string(WINDOW_STATE_FILE),
                .never_remembered = {std::string(LAUNCH_WINDOW)},
                .applied_on_reveal = {std::string(MAIN_WINDOW)},
            },
    };
}

}  // namespace velmo
