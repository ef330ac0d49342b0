#include "state/main_window_hand_over.hpp"

#include <chrono>
#include <thread>

#include "base/dropped_failure.hpp"
#include "state/showing_main_window.hpp"

namespace velmo {
namespace {

// The main window is shown after this long even if its page has not finished loading.
constexpr auto MAIN_WINDOW_WAIT = std::chrono::seconds(8);

}  // namespace

void hand_over_to_main_window(App& app) {
    // Woken by the page-load hook, so the main window appears as soon as its page is ready.
    app.state.startup.main_loaded.wait_for(MAIN_WINDOW_WAIT);
    // A launch window the user has seen stays long enough to be read; one not seen yet
    // closes before it appears.
    const auto launch = app.state.startup.launch.main_shown(true);
    if (const auto until = LaunchWindowLife::stay_until(launch)) std::this_thread::sleep_until(*until);
    // Without a tray a window started in the background could never be found: it shows.
    if (app.facts.options.background && !app.shell.tray_host_present()) {
        reveal_main_window(app);
    } else {
        reveal_main_window_unless_background(app);
    }
    ignore_in_passing(app.shell.act_on_window(LAUNCH_WINDOW, WindowAction::close));
}

void mark_main_loaded(App& app, PageLoad stage) {
    if (stage != PageLoad::started) app.state.startup.main_answered.raise();
    if (stage == PageLoad::finished) app.state.startup.main_loaded.raise();
}

}  // namespace velmo
