#include "updater/pending_install.hpp"

#include "state/notifications.hpp"
#include "base/dropped_failure.hpp"
#include "updater/restart.hpp"

namespace velmo {

void show_update_ready_in_tray(App& app) {
    ignore_in_passing(app.shell.set_menu_item(MenuItem{std::string(RESTART_ITEM), translate(RESTART_LABEL)}));
}

void install_pending_update(App& app) {
    auto pending = app.state.pending_update.take();
    if (!pending) return;
    if (!pending->staged || !app.updates.apply_staged(pending->update)) {
        // The record is not put back: a later check finds the update again.
        if (auto installed = app.updates.install(pending->update, pending->archive); !installed) {
            notify_plain(app, translate(COULD_NOT_UPDATE), installed.error());
            return;
        }
    }
    // The user asked for this restart, so the new copy shows itself even after a start
    // in the background.
    restart_application(app, pending->update.install_place, pending->update.version, false);
}

void apply_staged_update_at_quit(App& app) {
    auto pending = app.state.pending_update.take();
    // Nothing is told on the way out; a bundle that could not be moved is staged anew by
    // the next run's checks.
    if (pending && pending->staged) (void)app.updates.apply_staged(pending->update);
}

}  // namespace velmo
