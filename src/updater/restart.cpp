#include "updater/restart.hpp"

#include <algorithm>
#include <cctype>

#include "updater/bundle_check.hpp"

namespace velmo {

namespace {

bool is_link_of(std::string_view argument, std::string_view scheme) {
    if (argument.size() <= scheme.size() || argument[scheme.size()] != ':') return false;
    return std::equal(scheme.begin(), scheme.end(), argument.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

Relaunch relaunch_into(const std::filesystem::path& install_place, const std::vector<std::string>& arguments,
                       std::string_view scheme, bool background) {
    Relaunch relaunch{.program = install_place / BUNDLE_PROGRAM};
    relaunch.arguments.push_back(relaunch.program.string());
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (is_link_of(arguments[i], scheme) || arguments[i] == BACKGROUND_OPTION) continue;
        relaunch.arguments.push_back(arguments[i]);
    }
    if (background) relaunch.arguments.emplace_back(BACKGROUND_OPTION);
    return relaunch;
}

void restart_application(App& app, const std::filesystem::path& install_place, bool background) {
    app.shell.restart(relaunch_into(install_place, app.shell.launch_arguments(), app.config.scheme, background));
}

}  // namespace velmo
