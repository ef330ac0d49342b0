#include "updater/pending_install.hpp"

#include "state/notifications.hpp"
#include "base/dropped_failure.hpp"
#include "updater/restart.hpp"

namespace velmo {

void show_update_ready_in_tray(App& app) {
    ignore_in_passing(app.shell.set_menu_item(RESTART_ITEM, RESTART_LABEL, true));
}

void install_pending_update(App& app) {
    auto pending = app.state.pending_update.take();
    if (!pending) return;
    if (!pending->installed) {
        // The record is not put back: a later check finds the update again.
        if (auto installed = app.updates.install(pending->update, pending->archive); !installed) {
            notify_plain(app, COULD_NOT_UPDATE, installed.error());
            return;
        }
    }
    // The user asked for this restart, so the new copy shows itself even after a start
    // in the background.
    restart_application(app, pending->update.install_place, pending->update.version, false);
}

}  // namespace velmo
