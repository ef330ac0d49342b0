/*
 * Describes the client's command-line options and answers the ones that end a start at once. One
 * table supplies the help rows, and the options given are looked up by the same names. An answer
 * carries an exit code and the text to print; no answer lets the start go on. The background and
 * sandbox options are only listed here.
 */
#include "client/command_options.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/log.hpp"
#include "base/translate.hpp"
#include "shell/shell.hpp"
#include "state/policy_file.hpp"

namespace velmo {
namespace {

// Names are kept without leading dashes. The shared option constants include them, which is why
// the table cuts off their first two characters.
constexpr std::string_view VERSION_OPTION = "version";
constexpr std::string_view POLICIES_OPTION = "policies";
constexpr std::string_view VERBOSE_OPTION = "verbose";
constexpr std::string_view BACKGROUND_HELP = N_("Start without showing a window; the tray icon opens it");
constexpr std::string_view WITHOUT_SANDBOX_HELP =
    N_("Show the server's pages even where they cannot be sandboxed (unsafe; warns at each start)");

// The descriptions are translated where --help shows them.
constexpr std::array OPTIONS{
    std::pair{VERSION_OPTION, std::string_view(N_("Print the version and exit"))},
    std::pair{POLICIES_OPTION, std::string_view(N_("Print the policy that administrators set for this machine and exit"))},
    std::pair{BACKGROUND_OPTION.substr(2), BACKGROUND_HELP},
    std::pair{WITHOUT_SANDBOX_OPTION.substr(2), WITHOUT_SANDBOX_HELP},
    std::pair{VERBOSE_OPTION, std::string_view(N_("Also log the steps of the update checks"))},
};

// The comparison is exact, so the given names must come without dashes as well.
bool given_option(const std::vector<std::string>& given, std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
}

}  // namespace

std::vector<CommandOption> command_options() {
    std::vector<CommandOption> options;
    for (const auto& [name, description] : OPTIONS) options.push_back(CommandOption{name, translate(description)});
    return options;
}

std::optional<OptionsAnswer> answer_command_options(const Config& config, const std::vector<std::string>& given) {
    // Version is looked at first and wins when several options are given; the policy file is then
    // not read.
    if (given_option(given, VERSION_OPTION)) {
        return OptionsAnswer{0, std::string(config.product_name) + " " + std::string(config.version) + "\n"};
    }
    // Read where the options are first understood, before anything runs.
    if (given_option(given, VERBOSE_OPTION)) set_log_verbose(true);
    // Verbose does not end the start, so it can be combined with this option and is already on
    // while the policy loads.
    if (given_option(given, POLICIES_OPTION)) {
        const std::filesystem::path path{POLICY_FILE};
        auto loaded = load_administrators_policy(path);
        // A policy that fails to load gives exit code 1, and the description is still made from
        // the failed result.
        return OptionsAnswer{loaded ? 0 : 1, describe_policy_file(path, loaded)};
    }
    return std::nullopt;
}

}  // namespace velmo
