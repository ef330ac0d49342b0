#include "updater/startup_update.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "presenting/main_window_hand_over.hpp"
#include "updater/background_checks.hpp"
#include "updater/download_pace.hpp"
#include "updater/fetch_update.hpp"
#include "updater/restart.hpp"
#include "updater/update_check.hpp"

namespace velmo {
namespace {

constexpr auto MANIFEST_TIME_LIMIT = std::chrono::seconds(8);

void set_phase(App& app, std::string_view phase) { app.state.startup.status.phase = std::string(phase); }

// Who shows the main window: the task at its end, or a watch on a download that takes too
// long or goes too slowly, which leaves the download to go on as a background update.
enum class HandOver { undecided, by_watch, by_task };

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the watches share with the download, on the loop: who shows the main window, and
// the pace.
struct DownloadWatch {
    HandOver hand_over = HandOver::undecided;
    Clock::time_point started = Clock::now();
    DownloadPace pace;

    milliseconds elapsed() const { return std::chrono::duration_cast<milliseconds>(Clock::now() - started); }
};

void write_failure(const std::string& text) {
    log_line(fill_placeholders(STARTUP_UPDATE_FAILED, {text}));
}

void hand_over(App& app) {
    set_phase(app, PHASE_STARTING);
    hand_over_to_main_window(app);
}

// The main window is shown and the launch window closed while the download goes on.
void give_way(App& app, DownloadWatch& watch) {
    if (watch.hand_over != HandOver::undecided) return;
    watch.hand_over = HandOver::by_watch;
    hand_over(app);
}

void watch_download_time(App app, std::shared_ptr<DownloadWatch> watch) {
    app.tasks.post_after(std::chrono::duration_cast<milliseconds>(DOWNLOAD_BOUND),
                         [app, watch]() mutable { give_way(app, *watch); });
}

// Looks at the pace once the first stretch has passed, then every second until someone
// has shown the main window. A timer never fires early, so the real time is normally the
// later; where the timers are only simulated, the time the look was due at stands in.
void watch_download_pace(App app, std::shared_ptr<DownloadWatch> watch, milliseconds due) {
    const milliseconds wait = due == milliseconds(0) ? milliseconds(PACE_STRETCH) : PACE_CHECK_INTERVAL;
    const milliseconds next = due + wait;
    app.tasks.post_after(wait, [app, watch, next]() mutable {
        if (watch->hand_over != HandOver::undecided) return;
        const milliseconds now = std::max(next, watch->elapsed());
        if (watch->pace.too_slow(now)) {
            give_way(app, *watch);
        } else {
            watch_download_pace(app, watch, next);
        }
    });
}

// On the loop, once the archive is installed (or not).
void installed(App& app, const UpdateInfo& update, const Result<void>& result) {
    if (!result) {
        write_failure(result.error());
        return hand_over(app);
    }
    relaunch_application(app, update.install_place, app.facts.options.background);
}

// On the loop, once the download has ended. The main window may have been shown meanwhile:
// the update then waits for a restart like one found later.
void downloaded(App& app, DownloadWatch& watch, UpdateInfo update, Result<VerifiedArchive> archive) {
    if (watch.hand_over != HandOver::undecided) {
        if (!archive) return write_failure(archive.error());
        return keep_ready_update(app, std::move(update), std::move(archive).value());
    }
    watch.hand_over = HandOver::by_task;
    if (!archive) {
        write_failure(archive.error());
        return hand_over(app);
    }
    set_phase(app, PHASE_INSTALLING);
    app.tasks.spawn([app, update = std::move(update), archive = std::move(archive).value()] {
        auto result = app.updates.install(update, archive);
        if (result) ensure_bundle_starts(update.install_place, update.version);
        app.tasks.post([app, update, result]() mutable { installed(app, update, result); });
    });
}

// On the loop: the download of the update found starts on a worker, watched from the loop.
void download(App& app, UpdateInfo update) {
    // Only the manifest request is bounded; a large archive may take its time.
    update.timeout.reset();
    app.state.startup.status.phase = std::string(PHASE_DOWNLOADING);
    app.state.startup.status.version = update.version;
    auto watch = std::make_shared<DownloadWatch>();
    watch_download_time(app, watch);
    watch_download_pace(app, watch, milliseconds(0));
    app.tasks.spawn([app, watch, update = std::move(update)]() mutable {
        // Every chunk is counted on the loop, in order, before the download's end arrives there.
        auto archive = fetch_verified_archive(app, update, [&](std::size_t length, std::optional<std::uint64_t> total) {
            const milliseconds at = watch->elapsed();
            app.tasks.post([app, watch, length, total, at]() mutable {
                app.state.startup.status.downloaded += length;
                app.state.startup.status.total = total;
                watch->pace.add(at, length);
            });
        });
        app.tasks.post([app, watch, update, archive = std::move(archive)]() mutable {
            downloaded(app, *watch, std::move(update), std::move(archive));
        });
    });
}

// On the loop, with what the search for an update found.
void searched(App& app, Result<UpdateSearch> search) {
    if (!search) {
        write_failure(search.error());
        return hand_over(app);
    }
    if (!search.value().update) return hand_over(app);
    download(app, std::move(*search.value().update));
}

}  // namespace

void run_startup_update(App app) {
    set_phase(app, PHASE_CHECKING);
    // Where the administrator turned updates off, nothing is asked of the server.
    if (app.facts.policy.updates_off) return hand_over(app);
    app.tasks.spawn([app, server = update_server(app)]() mutable {
        auto search = app.updates.find(app, server, MANIFEST_TIME_LIMIT);
        app.tasks.post([app, search = std::move(search)]() mutable { searched(app, std::move(search)); });
    });
}

}  // namespace velmo
