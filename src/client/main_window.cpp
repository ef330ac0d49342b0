/*
 * Creates the main window and the small launch window, and decides when the latter opens.
 * open_launch_window_when_due posts a timer that posts itself again until the launch window is due
 * or the main window has been shown. Each round reads the start-up state anew.
 */
#include "client/main_window.hpp"

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "server_choice/page_zoom.hpp"
#include "shell/local_pages.hpp"

namespace velmo {
namespace {

// The built-in pages' own backgrounds (ui/connect.css, ui/updater.css), shown from the
// window's first frame so that no other colour flashes before a page paints.
constexpr std::string_view MAIN_WINDOW_BACKGROUND = "#1a1b1f";
constexpr std::string_view LAUNCH_WINDOW_BACKGROUND = "#1b1c22";

constexpr std::string_view LAUNCH_WINDOW_FAILED = "The launch window could not be opened: {}";

}  // namespace

// The zoom is looked up for the server shown in app.state.servers, so setup_application stores the
// list there before it opens a server's page.
Result<void> create_main_window(App& app, std::string_view first_url, bool visible) {
    return app.shell.create_window(WindowOptions{
        .label = std::string(MAIN_WINDOW),
        .title = std::string(app.config.product_name),
        .url = std::string(first_url),
        .size = {1280, 800},
        .min_size = WindowSize{940, 600},
        .visible = visible,
        .titlebar_marker = std::string(TITLEBAR_MARKER),
        .policy_hooks = true,
        .zoom = load_zoom_level(app, shown_server(app.state.servers)),
        .window_menu = true,
        .background = std::string(MAIN_WINDOW_BACKGROUND),
    });
}

namespace {

// Fixed in size and undecorated; shell_settings lists this window as never remembered, which fits
// its being centred at each opening.
Result<void> create_launch_window(App& app) {
    return app.shell.create_window(WindowOptions{
        .label = std::string(LAUNCH_WINDOW),
        .title = std::string(app.config.product_name),
        .url = local_page_url(LAUNCH_PAGE),
        .size = {300, 340},
        .visible = true,
        .resizable = false,
        .maximizable = false,
        .decorated = false,
        .centered = true,
        .focused = true,
        .background = std::string(LAUNCH_WINDOW_BACKGROUND),
        .appears_with_page = true,
    });
}

}  // namespace

void open_launch_window(App& app) {
    // Creation is passed as a callback, so open_unless_shown_main decides whether it runs at all.
    app.state.startup.launch.open_unless_shown_main([&] {
        if (auto created = create_launch_window(app); !created)
            log_line(fill_placeholders(LAUNCH_WINDOW_FAILED, {created.error()}));
    });
}

void open_launch_window_when_due(App app, std::chrono::milliseconds waited) {
    // The timer runs after this call has returned, so it holds its own copy of app; mutable lets
    // that copy be passed on as App&.
    app.tasks.post_after(LAUNCH_DELAY, [app, waited]() mutable {
        // Timers never fire early, so the delays add up to at most the time that has passed.
        const auto now = waited + LAUNCH_DELAY;
        const auto& phase = app.state.startup.status.phase;
        const bool fetching = phase == PHASE_DOWNLOADING || phase == PHASE_INSTALLING;
        if (launch_window_due(now, app.state.startup.main_answered, fetching)) {
            open_launch_window(app);
        } else if (!app.state.startup.launch.main_is_shown()) {
            // The time waited is carried along: counting from zero, the third round sees three
            // times LAUNCH_DELAY. Once the main window is shown nothing more is posted and the
            // chain ends.
            open_launch_window_when_due(app, now);
        }
    });
}

}  // namespace velmo
