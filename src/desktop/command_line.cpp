// The command line is parsed by a GApplication of its own before the toolkit starts, so
// that --help, --version and a mistyped option are answered without a display and without
// reaching a running copy: a second start with a bad option ends alone.
#include "desktop/command_line.hpp"

#include <cstdio>
#include <deque>
#include <string>

#include "desktop/callback_guard.hpp"
#include "desktop/gobject_ptr.hpp"
#include "shell/platform.hpp"

namespace velmo::desktop {
namespace {

// Exit status for a command line that cannot be understood, as the shells' tools use it.
constexpr int USAGE_STATUS = 2;
constexpr const char* PARAMETERS = "[LINK\xE2\x80\xA6]";

struct Parsing {
    const ShellSettings* settings = nullptr;
    bool parsed = false;
    std::optional<OptionsAnswer> answer;
};

gint on_local_options(GApplication*, GVariantDict* options, gpointer data) {
    auto* parsing = static_cast<Parsing*>(data);
    parsing->parsed = true;
    guard_callback([&] {
        std::vector<std::string> given;
        for (const auto& option : parsing->settings->options) {
            if (g_variant_dict_contains(options, std::string(option.name).c_str())) given.emplace_back(option.name);
        }
        if (parsing->settings->answer_options) parsing->answer = parsing->settings->answer_options(given);
    });
    // This application only parses; the client's own runs next, or the start ends.
    return 0;
}

}  // namespace

void add_command_options(GApplication* application, const std::vector<CommandOption>& options) {
    // GApplication keeps pointers to the names and descriptions; they live as long as the process.
    static std::deque<std::string> texts;
    std::vector<GOptionEntry> entries;
    for (const auto& option : options) {
        const char* name = texts.emplace_back(option.name).c_str();
        const char* description = texts.emplace_back(option.description).c_str();
        entries.push_back(GOptionEntry{name, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, description, nullptr});
    }
    entries.push_back(GOptionEntry{});
    g_application_add_main_option_entries(application, entries.data());
    g_application_set_option_context_parameter_string(application, PARAMETERS);
}

}  // namespace velmo::desktop

namespace velmo {

std::optional<int> answer_command_line(const Config& config, const ShellSettings& settings, int argc, char** argv) {
    auto parser = desktop::adopt(g_application_new(std::string(config.identifier).c_str(),
                                               static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                                              G_APPLICATION_NON_UNIQUE)));
    desktop::add_command_options(parser.get(), settings.options);
    desktop::Parsing parsing{&settings, false, std::nullopt};
    g_signal_connect(parser.get(), "handle-local-options", G_CALLBACK(desktop::on_local_options), &parsing);
    const int status = g_application_run(parser.get(), argc, argv);
    if (!parsing.parsed) {
        // GApplication has said which option it did not understand.
        g_autofree char* program = g_path_get_basename(argc > 0 ? argv[0] : "velmo");
        std::string line = settings.see_help;
        if (const auto at = line.find("{}"); at != std::string::npos) line.replace(at, 2, program);
        std::fprintf(stderr, "%s\n", line.c_str());
        return status == 0 ? 0 : desktop::USAGE_STATUS;
    }
    if (!parsing.answer) return std::nullopt;
    std::fputs(parsing.answer->output.c_str(), stdout);
    std::fflush(stdout);
    return parsing.answer->exit_status;
}

}  // namespace velmo
