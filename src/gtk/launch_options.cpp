#include "gtk/launch_options.hpp"

namespace velmo::gtk {
namespace {

// The long name without its leading dashes.
constexpr const char* BACKGROUND_NAME = BACKGROUND_OPTION.data() + 2;
constexpr const char* BACKGROUND_HELP = "Start without showing a window; the tray icon opens it";
constexpr const char* GROUP_NAME = "velmo";
constexpr const char* GROUP_TITLE = "Velmo options";

// Runs in the copy that was started; what it adds to the options reaches the running copy.
gint on_local_options(GApplication*, GVariantDict* options, gpointer storage) {
    if (*static_cast<gboolean*>(storage)) g_variant_dict_insert(options, BACKGROUND_NAME, "b", TRUE);
    return -1;  // go on as usual
}

}  // namespace

// A group of its own rather than the main entries: with main entries GApplication would
// refuse every option it does not know, and other arguments are passed on untouched.
void add_launch_options(GApplication* application, gboolean* storage) {
    const GOptionEntry entries[] = {
        {BACKGROUND_NAME, '\0', G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, storage, BACKGROUND_HELP, nullptr},
        {},
    };
    GOptionGroup* group = g_option_group_new(GROUP_NAME, GROUP_TITLE, GROUP_TITLE, nullptr, nullptr);
    g_option_group_add_entries(group, entries);
    g_application_add_option_group(application, group);  // takes the group
    g_signal_connect(application, "handle-local-options", G_CALLBACK(on_local_options), storage);
}

LaunchOptions launch_options_of(GApplicationCommandLine* command_line) {
    GVariantDict* options = g_application_command_line_get_options_dict(command_line);
    return LaunchOptions{.background = g_variant_dict_contains(options, BACKGROUND_NAME) != FALSE};
}

void restore_launch_options(GApplicationCommandLine* command_line, std::vector<std::string>& arguments) {
    if (launch_options_of(command_line).background) arguments.emplace_back(BACKGROUND_OPTION);
}

}  // namespace velmo::gtk
