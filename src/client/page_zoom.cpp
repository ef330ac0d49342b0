/*
 * Computes the main window's zoom level and keeps it in a small JSON file in the configuration
 * folder. handle_zoom finds the next level and saves it if it moved; load_zoom_level reads it
 * back. Levels pass through clamp_zoom_level on the way in and out of the file, so a hand-edited
 * value cannot leave the range of STEPS.
 */
#include "client/page_zoom.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/dropped_failure.hpp"
#include "base/file_io.hpp"

namespace velmo {
namespace {

// Must stay in ascending order: the searches take the first match from either end, and front and
// back serve as the limits.
constexpr std::array<double, 13> STEPS{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this count as the same step, so a level read back from the file
// (or rounded by the engine) does not stop on itself.
constexpr double SAME_STEP = 0.005;
constexpr std::size_t LARGEST_FILE = 4096;
constexpr std::string_view LEVEL_KEY = "level";
constexpr std::string_view NO_FOLDER = "the configuration folder is unknown";
constexpr std::string_view CANNOT_SAVE = "cannot save the zoom level";

std::optional<std::filesystem::path> zoom_path(App& app) {
    auto folder = app.facts.config_dir;
    if (!folder) return std::nullopt;
    return *folder / ZOOM_FILE;
}

}  // namespace

double clamp_zoom_level(double level) {
    // std::clamp would let NaN through. Infinity also gives the default here, while a finite 5.0
    // becomes 3.0.
    if (!std::isfinite(level)) return DEFAULT_ZOOM;
    return std::clamp(level, STEPS.front(), STEPS.back());
}

double next_zoom_level(double current, ZoomRequest request) {
    const double level = clamp_zoom_level(current);
    switch (request) {
    case ZoomRequest::in: {
        // From 1.3 this finds 1.5. From 1.098 it finds 1.25, because 1.1 lies within SAME_STEP of
        // the level. Beyond the last step the level stays at 3.0.
        const auto it = std::find_if(STEPS.begin(), STEPS.end(), [&](double step) { return step > level + SAME_STEP; });
        return it == STEPS.end() ? STEPS.back() : *it;
    }
    case ZoomRequest::out: {
        // Searching backwards gives the nearest smaller step: 1.3 leads to 1.25, and 1.102 to 1.0.
        const auto it =
            std::find_if(STEPS.rbegin(), STEPS.rend(), [&](double step) { return step < level - SAME_STEP; });
        return it == STEPS.rend() ? STEPS.front() : *it;
    }
    case ZoomRequest::reset:
        break;
    }
    return DEFAULT_ZOOM;
}

std::string zoom_file_text(double level) {
    nlohmann::json json;
    json[std::string(LEVEL_KEY)] = clamp_zoom_level(level);
    return json.dump();
}

double zoom_level_from_text(std::string_view text) {
    // With exceptions turned off, broken text yields a discarded value, which is not an object and
    // so falls to the default.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return DEFAULT_ZOOM;
    const auto it = json.find(LEVEL_KEY);
    if (it == json.end() || !it->is_number()) return DEFAULT_ZOOM;
    return clamp_zoom_level(it->get<double>());
}

double load_zoom_level(App& app) {
    const auto path = zoom_path(app);
    if (!path) return DEFAULT_ZOOM;
    const auto text = read_file(*path, LARGEST_FILE);
    return text ? zoom_level_from_text(*text) : DEFAULT_ZOOM;
}

Result<void> save_zoom_level(App& app, double level) {
    const auto path = zoom_path(app);
    if (!path) return fail(std::string(NO_FOLDER));
    // The folder may not exist yet, so it is created before the file is written.
    if (auto created = create_folders(path->parent_path()); !created) return created;
    return replace_file(*path, zoom_file_text(level));
}

double handle_zoom(App& app, std::string_view label, ZoomRequest request, double current) {
    if (label != MAIN_WINDOW) return current;
    const double level = next_zoom_level(current, request);
    // At the largest step a further zoom in changes nothing and writes nothing. A failed save is
    // only reported; the new level is returned all the same.
    if (std::abs(level - current) >= SAME_STEP) report_failure(save_zoom_level(app, level), CANNOT_SAVE);
    return level;
}

}  // namespace velmo
