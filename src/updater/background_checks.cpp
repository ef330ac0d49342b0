#include "updater/background_checks.hpp"

#include "base/translate.hpp"


#include "state/notifications.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "updater/fetch_update.hpp"
#include "updater/pending_install.hpp"

namespace velmo {

Result<void> check_for_update(App& app, bool interactive) {
    bool pending = false;
    app.state.pending_update.update([&](const std::optional<PendingRecord>& record) { pending = record.has_value(); });
    if (pending) {
        show_update_ready_in_tray(app);
        return {};
    }

    auto search = app.updates.find(app, std::nullopt);
    if (!search) return fail(search.error());
    if (!search.value().server_known) return {};
    if (!search.value().update) {
        if (interactive) {
            notify_plain(app, translate(UP_TO_DATE_TITLE),
                         fill_placeholders(translate(UP_TO_DATE_MESSAGE), {app.config.version}));
        }
        return {};
    }

    UpdateInfo update = std::move(*search.value().update);
    auto archive = fetch_verified_archive(app, update, {});
    if (!archive) return fail(archive.error());
    keep_ready_update(app, std::move(update), std::move(archive).value());
    return {};
}

void keep_ready_update(App& app, UpdateInfo update, VerifiedArchive archive) {
    // The running client's files stay as they are; a failure to stage is told only when the
    // user applies the update, which then installs from the archive.
    const bool staged = app.updates.stage(update, archive).ok();
    const std::string version = update.version;
    app.state.pending_update.set(PendingRecord{std::move(update), std::move(archive), staged});
    notify_plain(app, fill_placeholders(translate(READY_TITLE), {app.config.product_name, version}),
                 translate(READY_MESSAGE));
    show_update_ready_in_tray(app);
}

void periodic_check(App& app) {
    if (auto checked = check_for_update(app, false); !checked) {
        log_line(fill_placeholders(UPDATE_CHECK_FAILED, {checked.error()}));
    }
}

void run_periodic_checks(App app, std::chrono::milliseconds interval) {
    app.tasks.spawn_after(interval, [app, interval] {
        run_periodic_checks(app, interval);
        App task = app;
        periodic_check(task);
    });
}

}  // namespace velmo
