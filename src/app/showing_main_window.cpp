/*
 * Brings the main window forward through a fixed series of shell calls. Each call's failure is
 * dropped on its own, so a failed step does not stop the ones after it.
 */
#include "app/showing_main_window.hpp"

#include "base/dropped_failure.hpp"

namespace velmo {

void show_main_window(App& app) {
    if (!app.shell.has_window(MAIN_WINDOW)) return;
    ignore_in_passing(app.shell.unminimize_window(MAIN_WINDOW));
    ignore_in_passing(app.shell.show_window(MAIN_WINDOW));
    ignore_in_passing(app.shell.focus_window(MAIN_WINDOW));
}

void reveal_main_window(App& app) {
    if (!app.shell.has_window(MAIN_WINDOW)) return;
    ignore_in_passing(app.shell.show_window(MAIN_WINDOW));
    ignore_in_passing(app.shell.apply_window_geometry(MAIN_WINDOW));
    ignore_in_passing(app.shell.focus_window(MAIN_WINDOW));
}

// A background launch gets the geometry only, without being shown or focused here; any other
// launch takes the full reveal.
void reveal_main_window_unless_background(App& app) {
    if (!app.shell.launch_options().background) {
        reveal_main_window(app);
    } else if (app.shell.has_window(MAIN_WINDOW)) {
        ignore_in_passing(app.shell.apply_window_geometry(MAIN_WINDOW));
    }
}

}  // namespace velmo
