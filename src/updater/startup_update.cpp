#include "updater/startup_update.hpp"

#include <atomic>
#include <chrono>
#include <memory>

#include "state/main_window_hand_over.hpp"
#include "updater/background_checks.hpp"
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

// Who shows the main window: the task at its end, or the watch on a download that takes
// too long, which leaves the download to go on as a background update.
enum HandOver : int { UNDECIDED, BY_WATCH, BY_TASK };

// Once the download has run for the bound, the main window is shown and the launch window
// closed while the download goes on.
void watch_download(App app, std::shared_ptr<std::atomic<int>> hand_over) {
    app.tasks.spawn_after(std::chrono::duration_cast<std::chrono::milliseconds>(DOWNLOAD_BOUND), [app, hand_over] {
        int undecided = UNDECIDED;
        if (!hand_over->compare_exchange_strong(undecided, BY_WATCH)) return;
        App task = app;
        set_phase(task, PHASE_STARTING);
        hand_over_to_main_window(task);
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
    auto hand_over = std::make_shared<std::atomic<int>>(UNDECIDED);
    watch_download(app, hand_over);
    auto archive = fetch_verified_archive(
        app, update, [&](std::size_t length, std::optional<std::uint64_t> total) { count_chunk(app, length, total); });
    int undecided = UNDECIDED;
    if (!hand_over->compare_exchange_strong(undecided, BY_TASK)) {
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
