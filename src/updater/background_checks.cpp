/*
 * Looks for updates on worker threads and brings the results back to the loop, where the pending
 * update is kept and the user is told. A check searches, downloads, verifies and stages on the
 * worker, then posts a PendingRecord to offer_ready_update. The shared state is touched only on
 * the loop, so it needs no lock here. The periodic check takes the same path as the user's own,
 * but logs its failures and stays silent when nothing is new.
 */
#include "updater/background_checks.hpp"

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "presenting/notifications.hpp"
#include "updater/fetch_update.hpp"
#include "updater/pending_install.hpp"
#include "updater/update_check.hpp"

namespace velmo {

namespace {

// The worker's half of a check: nothing here touches the client's state or the shell.
void look_for_update(App app, const std::optional<ServerOrigin>& server, bool interactive, CheckFailed failed) {
    // The callback may touch the client's state, so it is posted to the loop instead of being
    // called on the worker.
    const auto fail_on_loop = [&](std::string reason) {
        app.tasks.post([app, failed, reason = std::move(reason)]() mutable { failed(app, reason); });
    };
    auto search = app.updates.find(app, server, std::nullopt);
    if (!search) return fail_on_loop(search.error());
    // Without a known server the check ends silently, even when the user asked for it.
    if (!search.value().server_known) return;
    if (!search.value().update) {
        if (!interactive) return;
        return app.tasks.post([app]() mutable {
            notify_plain(app, translate(UP_TO_DATE_TITLE),
                         fill_placeholders(translate(UP_TO_DATE_MESSAGE), {app.config.version}));
        });
    }
    UpdateInfo update = std::move(*search.value().update);
    auto archive = fetch_verified_archive(app, update, {});
    if (!archive) return fail_on_loop(archive.error());
    // The running client's files stay as they are; a failure to stage is told only when the
    // user applies the update, which then installs from the archive.
    const bool staged = app.updates.stage(update, archive.value()).ok();
    // stage has used the update and the archive by now, so both can be moved into the record.
    app.tasks.post([app, record = PendingRecord{std::move(update), std::move(archive).value(), staged}]() mutable {
        offer_ready_update(app, std::move(record));
    });
}

}  // namespace

void check_for_update(App app, bool interactive, CheckFailed failed) {
    // An update already waiting is shown again without a new search, so a periodic check downloads
    // nothing while one is pending.
    if (app.state.pending_update) {
        show_update_ready_in_tray(app);
        return;
    }
    // update_server runs here, on the loop, and the worker gets its result as a captured value.
    app.tasks.spawn([app, server = update_server(app), interactive, failed = std::move(failed)] {
        look_for_update(app, server, interactive, failed);
    });
}

void keep_ready_update(App app, UpdateInfo update, VerifiedArchive archive) {
    app.tasks.spawn([app, update = std::move(update), archive = std::move(archive)]() mutable {
        const bool staged = app.updates.stage(update, archive).ok();
        app.tasks.post([app, record = PendingRecord{std::move(update), std::move(archive), staged}]() mutable {
            offer_ready_update(app, std::move(record));
        });
    });
}

void offer_ready_update(App& app, PendingRecord record) {
    // Two checks that overlapped may both bring the same update.
    const bool known = app.state.pending_update && app.state.pending_update->update.version == record.update.version;
    // Copied before the record is moved away, because the notification below still needs it.
    const std::string version = record.update.version;
    app.state.pending_update = std::move(record);
    // The newer record has replaced the old one even here; only the notification and the tray are
    // skipped.
    if (known) return;
    notify_plain(app, fill_placeholders(translate(READY_TITLE), {app.config.product_name, version}),
                 translate(READY_MESSAGE));
    show_update_ready_in_tray(app);
}

void periodic_check(App app) {
    check_for_update(app, false, [](App&, const std::string& reason) {
        log_line(fill_placeholders(UPDATE_CHECK_FAILED, {reason}));
    });
}

void run_periodic_checks(App app, std::chrono::milliseconds interval) {
    app.tasks.post_after(interval, [app, interval] {
        // The next round is scheduled before this check starts, so the time the check takes does
        // not shift it.
        run_periodic_checks(app, interval);
        periodic_check(app);
    });
}

}  // namespace velmo
