#include "updater/pending_install.hpp"

#include "base/dropped_failure.hpp"
#include "presenting/notifications.hpp"
#include "updater/restart.hpp"

#include <utility>

namespace velmo {

void show_update_ready_in_tray(App& app) {
    ignore_in_passing(app.shell.set_menu_item(MenuItem{std::string(RESTART_ITEM), translate(RESTART_LABEL)}));
}

void install_pending_update(App app) {
    auto pending = std::exchange(app.state.pending_update, std::nullopt);
    if (!pending) return;
    app.tasks.spawn([app, pending = std::move(*pending)] {
        Result<void> installed;
        // The record is not put back on a failure: a later check finds the update again.
        if (!pending.staged || !app.updates.apply_staged(pending.update)) {
            installed = app.updates.install(pending.update, pending.archive);
        }
        if (installed) ensure_bundle_starts(pending.update.install_place, pending.update.version);
        app.tasks.post([app, installed, place = pending.update.install_place]() mutable {
            if (!installed) return notify_plain(app, translate(COULD_NOT_UPDATE), installed.error());
            // The user asked for this restart, so the new copy shows itself even after a start
            // in the background.
            relaunch_application(app, place, false);
        });
    });
}

void apply_staged_update_at_quit(App& app) {
    auto pending = std::exchange(app.state.pending_update, std::nullopt);
    // Nothing is told on the way out; a bundle that could not be moved is staged anew by
    // the next run's checks.
    if (pending && pending->staged) ignore_retried_later(app.updates.apply_staged(pending->update));
}

}  // namespace velmo
