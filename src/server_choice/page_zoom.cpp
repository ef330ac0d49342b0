/*
 * Moves a page's zoom through a fixed table of steps and keeps the result in a small JSON file. A
 * request enters at handle_zoom, which works out the new level, reads the saved levels, changes
 * the one concerned and writes them all back. Levels are clamped both when read and when written,
 * so a hand-edited file cannot bring in one outside the table's range.
 */
#include "server_choice/page_zoom.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/dropped_failure.hpp"
#include "server_choice/server_views.hpp"

namespace velmo {
namespace {

// Must stay in ascending order: the first and last entries serve as the limits, and the searches
// take the first match from either end.
constexpr std::array<double, 13> STEPS{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this count as the same step, so a level read back from the file
// (or rounded by the engine) does not stop on itself.
constexpr double SAME_STEP = 0.005;
constexpr std::size_t LARGEST_FILE = 4096;
constexpr std::string_view LEVEL_KEY = "level";
constexpr std::string_view SERVERS_KEY = "servers";
constexpr std::string_view NO_FOLDER = "the configuration folder is unknown";
constexpr std::string_view CANNOT_SAVE = "cannot save the zoom level";

std::optional<std::filesystem::path> zoom_path(App& app) {
    auto folder = app.facts.config_dir;
    if (!folder) return std::nullopt;
    return *folder / ZOOM_FILE;
}

Result<void> save_zoom_levels(App& app, const ZoomLevels& levels) {
    const auto path = zoom_path(app);
    if (!path) return fail(std::string(NO_FOLDER));
    app.saved.write(*path, zoom_file_text(levels), CANNOT_SAVE);
    return {};
}

}  // namespace

double clamp_zoom_level(double level) {
    // This has to come before the clamp, which would hand NaN back unchanged. Infinity also gives
    // the default, not the nearest limit.
    if (!std::isfinite(level)) return DEFAULT_ZOOM;
    return std::clamp(level, STEPS.front(), STEPS.back());
}

double next_zoom_level(double current, ZoomRequest request) {
    const double level = clamp_zoom_level(current);
    switch (request) {
    case ZoomRequest::in: {
        // From 1.3 this gives 1.5. From 1.249 it also gives 1.5, because 1.25 lies within the
        // tolerance and counts as the current step. At 3.0 nothing is higher, so the level stays.
        const auto it = std::find_if(STEPS.begin(), STEPS.end(), [&](double step) { return step > level + SAME_STEP; });
        return it == STEPS.end() ? STEPS.back() : *it;
    }
    case ZoomRequest::out: {
        // Searched from the top, so the first match is the nearest lower step: 1.3 leads to 1.25,
        // and 1.0 to 0.9.
        const auto it =
            std::find_if(STEPS.rbegin(), STEPS.rend(), [&](double step) { return step < level - SAME_STEP; });
        return it == STEPS.rend() ? STEPS.front() : *it;
    }
    case ZoomRequest::reset:
        break;
    }
    return DEFAULT_ZOOM;
}

double ZoomLevels::of(std::string_view origin) const {
    const auto it = servers.find(origin);
    return it == servers.end() ? level : it->second;
}

std::string zoom_file_text(const ZoomLevels& levels) {
    nlohmann::json json;
    json[std::string(LEVEL_KEY)] = clamp_zoom_level(levels.level);
    if (!levels.servers.empty()) {
        auto& servers = json[std::string(SERVERS_KEY)] = nlohmann::json::object();
        for (const auto& [origin, level] : levels.servers) servers[origin] = clamp_zoom_level(level);
    }
    return json.dump();
}

ZoomLevels zoom_levels_from_text(std::string_view text) {
    ZoomLevels levels;
    // With exceptions turned off, broken text gives a discarded value, which is not an object and
    // so leaves the defaults.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return levels;
    if (const auto it = json.find(LEVEL_KEY); it != json.end() && it->is_number())
        levels.level = clamp_zoom_level(it->get<double>());
    if (const auto it = json.find(SERVERS_KEY); it != json.end() && it->is_object()) {
        for (const auto& [origin, level] : it->items()) {
            // An entry that is not a number is skipped alone; that server then uses the common
            // level.
            if (level.is_number()) levels.servers.emplace(origin, clamp_zoom_level(level.get<double>()));
        }
    }
    return levels;
}

ZoomLevels load_zoom_levels(App& app) {
    const auto path = zoom_path(app);
    if (!path) return {};
    const auto text = app.saved.read(*path, LARGEST_FILE);
    return text ? zoom_levels_from_text(*text) : ZoomLevels{};
}

double load_zoom_level(App& app, const std::optional<ServerOrigin>& server) {
    const auto levels = load_zoom_levels(app);
    return server ? levels.of(server->origin_text()) : levels.level;
}

double handle_zoom(App& app, std::string_view label, ZoomRequest request, double current) {
    if (window_of_view(label) != MAIN_WINDOW) return current;
    const double level = next_zoom_level(current, request);
    // Nothing to write when the level stays, as when zooming in at 3.0.
    if (std::abs(level - current) < SAME_STEP) return level;
    std::optional<std::string> own;
    if (app.state.servers.several_listed()) {
        const auto server = server_of_view(app, label);
        // A view without a server has no origin to save under, so its level changes for now only.
        if (!server) return level;
        own = server->origin_text();
    } else if (label != MAIN_WINDOW) {
        return level;
    }
    // The file is written as a whole, so the other servers' levels must be read first or they
    // would be lost.
    auto levels = load_zoom_levels(app);
    if (own) {
        levels.servers.insert_or_assign(*own, level);
    } else {
        levels.level = level;
        // A server listed with others before keeps no level of its own once alone.
        if (auto server = shown_server(app.state.servers)) {
            if (auto it = levels.servers.find(server->origin_text()); it != levels.servers.end()) levels.servers.erase(it);
        }
    }
    // The new level is returned even when saving fails, so the page can still zoom.
    report_failure(save_zoom_levels(app, levels), CANNOT_SAVE);
    return level;
}

}  // namespace velmo
