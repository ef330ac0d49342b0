#pragma once

// The main window's zoom: the steps the keys and the wheel move through, and the small
// file that keeps the level for the next start.

#include <string>
#include <string_view>

#include "state/app.hpp"
#include "shell/events.hpp"

namespace velmo {

inline constexpr std::string_view ZOOM_FILE = "zoom.json";
inline constexpr double DEFAULT_ZOOM = 1.0;

// A level within the steps' range; anything that is not a finite number is 100 %.
double clamp_zoom_level(double level);
// The level one request leads to: the next step up or down from the current level (which
// need not be a step), or 100 %.
double next_zoom_level(double current, ZoomRequest request);

// The file's form, {"level": 1.25}; a missing, broken or foreign file reads as 100 %.
std::string zoom_file_text(double level);
double zoom_level_from_text(std::string_view text);

// The level the previous run left.
double load_zoom_level(App& app);
Result<void> save_zoom_level(App& app, double level);

// A request from the main window: the new level, written to the file when it changed.
// Other windows keep their level.
double handle_zoom(App& app, std::string_view label, ZoomRequest request, double current);

}  // namespace velmo
