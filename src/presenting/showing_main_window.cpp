#include "presenting/showing_main_window.hpp"

#include "base/dropped_failure.hpp"

namespace velmo {

void show_main_window(App& app) {
    app.state.startup.launch.main_shown();
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::unminimize));
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::show));
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::focus));
}

void reveal_main_window(App& app) {
    app.state.startup.launch.main_shown();
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::show));
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::apply_geometry));
    ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::focus));
}

void reveal_main_window_unless_background(App& app) {
    if (!app.facts.options.background) {
        reveal_main_window(app);
    } else {
        ignore_in_passing(app.shell.act_on_window(MAIN_WINDOW, WindowAction::apply_geometry));
    }
}

}  // namespace velmo
