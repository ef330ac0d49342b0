#include "updater/startup_update.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "state/main_window_hand_over.hpp"
#include "base/guarded.hpp"
#include "updater/background_checks.hpp"
#include "updater/download_pace.hpp"
#include "updater/fetch_update.hpp"
#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "updater/restart.hpp"

namespace velmo {
namespace {

constexpr auto MANIFEST_TIME_LIMIT = std::chrono::seconds(8);

void set_phase(App& app, std::string_view phase) {
    app.state.startup.status.update([&](StartupStatus& status) { status.phase = std::string(phase); });
}

void count_chunk(App& app, std::size_t length, std::optional<std::uint64_t> total) {
    app.state.startup.status.update([&](StartupStatus& status) {
        status.downloaded += length;
        status.total = total;
    });
}

// Who shows the main window: the task at its end, or a watch on a download that takes too
// long or goes too slowly, which leaves the download to go on as a background update.
enum HandOver : int { UNDECIDED, BY_WATCH, BY_TASK };

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the watches share with the download: who shows the main window, and the pace.
struct DownloadWatch {
    std::atomic<int> hand_over{UNDECIDED};
    Clock::time_point started = Clock::now();
    Guarded<DownloadPace> pace;

    milliseconds elapsed() const { return std::chrono::duration_cast<milliseconds>(Clock::now() - started); }
};

// The main window is shown and the launch window closed while the download goes on.
void give_way(App app, DownloadWatch& watch) {
    int undecided = UNDECIDED;
    if (!watch.hand_over.compare_exchange_strong(undecided, BY_WATCH)) return;
    set_phase(app, PHASE_STARTING);
    hand_over_to_main_window(app);
}

void watch_download_time(App app, std::shared_ptr<DownloadWatch> watch) {
    app.tasks.spawn_after(std::chrono::duration_cast<milliseconds>(DOWNLOAD_BOUND),
                          [app, watch] { give_way(app, *watch); });
}

// Looks at the pace once the first stretch has passed, then every second until someone
// has shown the main window. A timer never fires early, so the real time is normally the
// later; where the timers are only simulated, the time the look was due at stands in.
void watch_download_pace(App app, std::shared_ptr<DownloadWatch> watch, milliseconds due) {
    const milliseconds wait = due == milliseconds(0) ? milliseconds(PACE_STRETCH) : PACE_CHECK_INTERVAL;
    const milliseconds next = due + wait;
    app.tasks.spawn_after(wait, [app, watch, next] {
        if (watch->hand_over.load() != UNDECIDED) return;
        const milliseconds now = std::max(next, watch->elapsed());
        bool slow = false;
        watch->pace.update([&](const DownloadPace& pace) { slow = pace.too_slow(now); });
        if (slow) {
            give_way(app, *watch);
        } else {
            watch_download_pace(app, watch, next);
        }
    });
}

void write_failure(const std::string& text) {
    log_line(fill_placeholders(STARTUP_UPDATE_FAILED, {text}));
}

// Checks, downloads, verifies and installs; true when the main window is no longer this
// task's business: the client is restarting into the update, or a slow download went on
// as a background update after the main window was shown. Every failure is one line on
// standard error.
bool update_at_startup(App& app) {
    auto search = app.updates.find(app, MANIFEST_TIME_LIMIT);
    if (!search) {
        write_failure(search.error());
        return false;
    }
    if (!search.value().update) return false;
    UpdateInfo update = std::move(*search.value().update);
    // Only the manifest request is bounded; a large archive may take its time.
    update.timeout.reset();
    app.state.startup.status.update([&](StartupStatus& status) {
        status.phase = std::string(PHASE_DOWNLOADING);
        status.version = update.version;
    });
    auto watch = std::make_shared<DownloadWatch>();
    watch_download_time(app, watch);
    watch_download_pace(app, watch, milliseconds(0));
    auto archive = fetch_verified_archive(app, update, [&](std::size_t length, std::optional<std::uint64_t> total) {
        count_chunk(app, length, total);
        const milliseconds at = watch->elapsed();
        watch->pace.update([&](DownloadPace& pace) { pace.add(at, length); });
    });
    int undecided = UNDECIDED;
    if (!watch->hand_over.compare_exchange_strong(undecided, BY_TASK)) {
        // The user is in the main window: the update waits for a restart like one found later.
        if (!archive) {
            write_failure(archive.error());
        } else {
            keep_ready_update(app, std::move(update), std::move(archive).value());
        }
        return true;
    }
    if (!archive) {
        write_failure(archive.error());
        return false;
    }
    set_phase(app, PHASE_INSTALLING);
    auto installed = app.updates.install(update, archive.value());
    if (!installed) {
        write_failure(installed.error());
        return false;
    }
    restart_application(app, update.install_place, update.version, app.facts.options.background);
    return true;
}

}  // namespace

void run_startup_update(App app) {
    set_phase(app, PHASE_CHECKING);
    // Where the administrator turned updates off, nothing is asked of the server.
    if (!app.facts.policy.updates_off && update_at_startup(app)) return;
    set_phase(app, PHASE_STARTING);
    hand_over_to_main_window(app);
}

}  // namespace velmo
