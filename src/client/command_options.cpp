#include "client/command_options.hpp"

#include <algorithm>
#include <array>

#include "base/log.hpp"
#include "shell/shell.hpp"
#include "state/policy_file.hpp"

namespace velmo {
namespace {

constexpr std::string_view VERSION_OPTION = "version";
constexpr std::string_view POLICIES_OPTION = "policies";
constexpr std::string_view VERBOSE_OPTION = "verbose";
constexpr std::string_view BACKGROUND_HELP = "Start without showing a window; the tray icon opens it";
constexpr std::string_view WITHOUT_SANDBOX_HELP =
    "Show the server's pages even where they cannot be sandboxed (unsafe; warns at each start)";

constexpr std::array OPTIONS{
    CommandOption{VERSION_OPTION, "Print the version and exit"},
    CommandOption{POLICIES_OPTION, "Print the policy that administrators set for this machine and exit"},
    CommandOption{BACKGROUND_OPTION.substr(2), BACKGROUND_HELP},
    CommandOption{WITHOUT_SANDBOX_OPTION.substr(2), WITHOUT_SANDBOX_HELP},
    CommandOption{VERBOSE_OPTION, "Also log the steps of the update checks"},
};

bool given_option(const std::vector<std::string>& given, std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
}

}  // namespace

std::vector<CommandOption> command_options() { return {OPTIONS.begin(), OPTIONS.end()}; }

std::optional<OptionsAnswer> answer_command_options(const Config& config, const std::vector<std::string>& given) {
    if (given_option(given, VERSION_OPTION)) {
        return OptionsAnswer{0, std::string(config.product_name) + " " + std::string(config.version) + "\n"};
    }
    // Read where the options are first understood, before anything runs.
    if (given_option(given, VERBOSE_OPTION)) set_log_verbose(true);
    if (given_option(given, POLICIES_OPTION)) {
        const std::filesystem::path path{POLICY_FILE};
        auto loaded = load_administrators_policy(path);
        return OptionsAnswer{loaded ? 0 : 1, describe_policy_file(path, loaded)};
    }
    return std::nullopt;
}

}  // namespace velmo
