#include "updater/startup_update.hpp"

#include <chrono>
#include <thread>

#include "app/showing_main_window.hpp"
#include "base/dropped_failure.hpp"

namespace velmo {

namespace {

constexpr auto PAUSE = std::chrono::milliseconds(100);
constexpr int MAX_PAUSES = 80;

void set_phase(App& app, std::string_view phase) {
    app.state.startup.status.update([&](StartupStatus& status) { status.phase = std::string(phase); });
}

void wait_for_main_window(App& app) {
    for (int pauses = 0; pauses < MAX_PAUSES && !app.state.startup.main_loaded.load(); ++pauses)
        std::this_thread::sleep_for(PAUSE);
}

}  // namespace

void run_startup_update(App app) {
    set_phase(app, PHASE_CHECKING);
    set_phase(app, PHASE_STARTING);
    wait_for_main_window(app);
    reveal_main_window(app);
    if (app.shell.has_window(LAUNCH_WINDOW)) ignore_in_passing(app.shell.close_window(LAUNCH_WINDOW));
}

void mark_main_loaded(App& app, bool finished) {
    if (finished) app.state.startup.main_loaded.store(true);
}

}  // namespace velmo
