#include "desktop/launch_options.hpp"

namespace velmo::desktop {
namespace {

// The long name without its leading dashes; the option itself is a row of the client's
// option table, so GApplication keeps it in the options it hands to the running copy.
constexpr const char* BACKGROUND_NAME = BACKGROUND_OPTION.data() + 2;

}  // namespace

LaunchOptions launch_options_of(GApplicationCommandLine* command_line) {
    GVariantDict* options = g_application_command_line_get_options_dict(command_line);
    return LaunchOptions{.background = g_variant_dict_contains(options, BACKGROUND_NAME) != FALSE};
}

void restore_launch_options(GApplicationCommandLine* command_line, std::vector<std::string>& arguments) {
    if (launch_options_of(command_line).background) arguments.emplace_back(BACKGROUND_OPTION);
}

std::optional<std::chrono::milliseconds> unresponsive_patience_for_tests() {
    const char* value = g_getenv("VELMO_TEST_UNRESPONSIVE_MS");
    if (value == nullptr) return std::nullopt;
    const auto milliseconds = g_ascii_strtoull(value, nullptr, 10);
    if (milliseconds == 0) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace velmo::desktop
