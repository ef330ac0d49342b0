/*
 * Carries out a restart into an installed bundle in two stages. A worker first tests that the
 * bundle starts, which may put the previous one back, and the event loop then asks the shell to
 * exit with the program and arguments to run next. A failed test is logged and does not stop the
 * restart, since the install place may hold the restored bundle by then.
 */
#include "updater/restart.hpp"


#include "state/app_links.hpp"
#include "updater/bundle_check.hpp"
#include "updater/previous_bundle.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"

namespace velmo {

Relaunch relaunch_into(const std::filesystem::path& install_place, const std::vector<std::string>& arguments,
                       std::string_view scheme, bool background) {
    Relaunch relaunch{.program = install_place / BUNDLE_PROGRAM};
    relaunch.arguments.push_back(relaunch.program.string());
    // Starts at 1 because the old program name at index 0 was replaced above.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (names_app_scheme(arguments[i], scheme) || arguments[i] == BACKGROUND_OPTION) continue;
        relaunch.arguments.push_back(arguments[i]);
    }
    // The loop dropped the option wherever it stood, so it appears once at most.
    if (background) relaunch.arguments.emplace_back(BACKGROUND_OPTION);
    return relaunch;
}

void ensure_bundle_starts(const std::filesystem::path& install_place, std::string_view version) {
    if (auto started = fall_back_unless_starting(install_place, version); !started) {
        log_line(fill_placeholders(RESTART_FAILED_LINE, {started.error()}));
    }
}

void relaunch_application(App& app, const std::filesystem::path& install_place, bool background) {
    app.shell.exit(0, relaunch_into(install_place, app.facts.arguments, app.config.scheme, background));
}

void restart_application(App app, const std::filesystem::path& install_place, std::string_view version,
                         bool background) {
    // The version is copied into a string because the worker may run after the caller's text is
    // gone.
    app.tasks.spawn([app, install_place, version = std::string(version), background] {
        ensure_bundle_starts(install_place, version);
        app.tasks.post([app, install_place, background]() mutable {
            relaunch_application(app, install_place, background);
        });
    });
}

}  // namespace velmo
