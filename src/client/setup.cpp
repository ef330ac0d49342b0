#include "client/setup.hpp"

#include "client/main_window.hpp"
#include "client/tray.hpp"
#include "presenting/showing_main_window.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/server_capability.hpp"
#include "server_choice/server_list_file.hpp"
#include "server_choice/server_views.hpp"
#include "shell/local_pages.hpp"
#include "updater/background_checks.hpp"
#include "updater/install_place.hpp"
#include "updater/previous_bundle.hpp"
#include "updater/startup_update.hpp"
#include "url/form_urlencoded.hpp"

namespace velmo {
namespace {

constexpr std::string_view SANDBOX_PAGE = "sandbox.html";

// Where the web processes cannot be sandboxed, the main window shows the page that says
// why and what an administrator can do; no remote page is loaded (the navigation policy
// refuses them all), and nothing asks the server for updates.
Result<void> show_sandbox_page(App& app, const std::string& reason) {
    const std::string address =
        local_page_url(SANDBOX_PAGE) + "?" + url::serialize_form_urlencoded({{"reason", reason}});
    if (auto created = create_main_window(app, address, true); !created) return created;
    reveal_main_window(app);
    return build_tray(app);
}

}  // namespace

Result<void> setup_application(App& app) {
    if (app.facts.sandbox_unavailable) return show_sandbox_page(app, *app.facts.sandbox_unavailable);
    // The server shown last opens in the window's first view; the others, if any, in views
    // of their own beside it.
    auto servers = load_server_list(app);
    assign_views(servers);
    const auto server = shown_server(servers);
    const bool several = servers.several_listed();
    std::string first_url = local_page_url("index.html");
    if (server) {
        if (auto granted = register_server_capability(app, *server); !granted) return granted;
        first_url = first_address(*server);
    }
    app.state.servers = std::move(servers);

    // A start in the background changes only what is shown: the main window loads hidden
    // and the start-up update runs without the launch window.
    const bool background = app.facts.options.background;
    if (auto created = create_main_window(app, first_url, !server && !background); !created) return created;
    if (several) {
        if (auto opened = open_listed_servers(app); !opened) return opened;
    }

    if (!server) {
        reveal_main_window_unless_background(app);
    } else {
        // The main window's page loads at once; the launch window opens only where start-up
        // takes long enough for it to be seen.
        if (!background) open_launch_window_when_due(app);
        run_startup_update(app);
    }

    if (auto built = build_tray(app); !built) return built;
    if (several) show_server_list(app);
    // This program has come this far, so a restart no longer needs the bundle it replaced.
    app.tasks.spawn([app] { forget_previous_bundle_of(running_program_path(), app.config.identifier); });
    if (!app.facts.policy.updates_off) run_periodic_checks(app);
    // Links reach AppEvents::links: the shell delivers them only once
    // set-up has returned.
    return {};
}

}  // namespace velmo
