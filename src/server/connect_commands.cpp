#include "server/connect_commands.hpp"

#include "state/showing_main_window.hpp"
#include "state/unread_count.hpp"
#include "base/dropped_failure.hpp"
#include "server/landing_page.hpp"
#include "server/server_capability.hpp"
#include "server/server_file.hpp"
#include "shell/local_pages.hpp"

namespace velmo {

CurrentServer current_server(App& app) {
    auto server = load_server(app);
    return {server ? std::optional(server->url_text()) : std::nullopt, app.config.dev_build};
}

Result<void> connect(App& app, std::string_view window_label, std::string_view url) {
    auto server = normalize_server_url(url);
    if (!server) return fail(server.error());
    if (auto granted = register_server_capability(app, server.value()); !granted) return granted;
    if (auto saved = save_server(app, server.value()); !saved) return saved;
    app.state.server.set(server.value());
    app.state.handoff.set(std::nullopt);

    auto landing = landing_address(server.value());
    if (!landing) return fail(landing.error());
    return app.shell.navigate_window(window_label, landing.value());
}

Result<void> change_server(App& app) { return reset_server_choice(app); }

Result<void> reset_server_choice(App& app) {
    // The choice is forgotten for this run either way; a file left behind is read again
    // at the next start, which the user may want to know.
    report_failure(save_server(app, std::nullopt), "cannot forget the saved server");
    app.state.server.set(std::nullopt);
    // Nothing of the old server stays: neither its count nor a sign-in it began.
    app.state.handoff.set(std::nullopt);
    show_unread_count(app, 0);
    if (auto navigated = app.shell.navigate_window(MAIN_WINDOW, local_page_url(CONNECT_PAGE)); !navigated)
        return navigated;
    show_main_window(app);
    return {};
}

}  // namespace velmo
