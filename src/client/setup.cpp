#include "client/setup.hpp"

#include "state/showing_main_window.hpp"
#include "client/main_window.hpp"
#include "server/landing_page.hpp"
#include "client/tray.hpp"
#include "server/server_capability.hpp"
#include "server/server_file.hpp"
#include "shell/local_pages.hpp"
#include "updater/background_checks.hpp"
#include "updater/startup_update.hpp"

namespace velmo {

Result<void> setup_application(App& app) {
    auto server = load_server(app);
    std::string first_url = local_page_url("index.html");
    if (server) {
        if (auto granted = register_server_capability(app, *server); !granted) return granted;
        app.state.server.set(server);
        auto landing = landing_address(*server);
        first_url = landing ? landing.value() : server->url_text();
    }

    // A start in the background changes only what is shown: the main window loads hidden
    // and the start-up update runs without the launch window.
    const bool background = app.facts.options.background;
    if (auto created = create_main_window(app, first_url, !server && !background); !created) return created;

    if (!server) {
        reveal_main_window_unless_background(app);
    } else {
        if (!background) {
            if (auto created = create_launch_window(app); !created) return created;
        }
        app.tasks.spawn([app] { run_startup_update(app); });
    }

    if (auto built = build_tray(app); !built) return built;
    run_periodic_checks(app);
    // Links reach AppEvents::links: the shell delivers them only once
    // set-up has returned.
    return {};
}

}  // namespace velmo
