#include "presenting/main_window_hand_over.hpp"

#include <chrono>

#include "base/dropped_failure.hpp"
#include "presenting/showing_main_window.hpp"

namespace velmo {
namespace {

// The main window is shown after this long even if its page has not finished loading.
constexpr auto MAIN_WINDOW_WAIT = std::chrono::milliseconds(8000);

void finish_hand_over(App& app) {
    // Without a tray a window started in the background could never be found: it shows.
    if (app.facts.options.background && !app.shell.tray_host_present()) {
        reveal_main_window(app);
    } else {
        reveal_main_window_unless_background(app);
    }
    ignore_in_passing(app.shell.act_on_window(LAUNCH_WINDOW, WindowAction::close));
}

// The page has loaded or the bound has passed, whichever came first; the other finds
// nothing waiting.
void continue_hand_over(App app) {
    if (!app.state.startup.hand_over_waiting) return;
    app.state.startup.hand_over_waiting = false;
    // A launch window the user has seen stays long enough to be read; one not seen yet
    // closes before it appears.
    const auto until = LaunchWindowLife::stay_until(app.state.startup.launch.main_shown());
    const auto now = LaunchWindowLife::Clock::now();
    if (!until || *until <= now) return finish_hand_over(app);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    app.tasks.post_after(left, [app]() mutable { finish_hand_over(app); });
}

}  // namespace

void hand_over_to_main_window(App app) {
    app.state.startup.hand_over_waiting = true;
    if (app.state.startup.main_loaded) return continue_hand_over(app);
    app.tasks.post_after(MAIN_WINDOW_WAIT, [app] { continue_hand_over(app); });
}

void mark_main_loaded(App& app, PageLoad stage) {
    if (stage != PageLoad::started) app.state.startup.main_answered = true;
    if (stage != PageLoad::finished || app.state.startup.main_loaded) return;
    app.state.startup.main_loaded = true;
    continue_hand_over(app);
}

}  // namespace velmo
