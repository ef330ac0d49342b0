#include "updater/startup_update.hpp"

#include <chrono>
#include <cstdio>

#include "state/main_window_hand_over.hpp"
#include "updater/fetch_update.hpp"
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

// Checks, downloads, verifies and installs; true when the client is restarting into the
// update. Every failure is one line on standard error.
bool update_at_startup(App& app) {
    auto search = app.updates.find(app, MANIFEST_TIME_LIMIT);
    Result<void> outcome;
    if (!search) {
        outcome = fail(search.error());
    } else if (search.value().update) {
        UpdateInfo update = std::move(*search.value().update);
        // Only the manifest request is bounded; a large archive may take its time.
        update.timeout.reset();
        app.state.startup.status.update([&](StartupStatus& status) {
            status.phase = std::string(PHASE_DOWNLOADING);
            status.version = update.version;
        });
        auto archive = fetch_verified_archive(
            app, update, [&](std::size_t length, std::optional<std::uint64_t> total) { count_chunk(app, length, total); });
        if (!archive) {
            outcome = fail(archive.error());
        } else {
            set_phase(app, PHASE_INSTALLING);
            outcome = app.updates.install(update, archive.value());
            if (outcome) {
                restart_application(app, update.install_place, app.facts.options.background);
                return true;
            }
        }
    }
    if (!outcome) {
        std::fprintf(stderr, "%s\n", fill_placeholders(STARTUP_UPDATE_FAILED, {outcome.error()}).c_str());
    }
    return false;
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
