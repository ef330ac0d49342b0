#pragma once

// The zoom of the main window's pages: the steps the keys and the wheel move through, and
// the small file that keeps the level for the next start. With one server the file holds
// one level; with several, each server's own level beside it, so every server keeps its
// zoom while another is shown.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "origin/server_origin.hpp"
#include "shell/events.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view ZOOM_FILE = "zoom.json";
inline constexpr double DEFAULT_ZOOM = 1.0;

// A level within the steps' range; anything that is not a finite number is 100 %.
double clamp_zoom_level(double level);
// The level one request leads to: the next step up or down from the current level (which
// need not be a step), or 100 %.
double next_zoom_level(double current, ZoomRequest request);

// What the file keeps: the level of the one server (and of servers without their own), and
// the servers' own levels by origin once several are listed.
struct ZoomLevels {
    double level = DEFAULT_ZOOM;
    std::map<std::string, double, std::less<>> servers;

    // The server's own level, else the common one.
    double of(std::string_view origin) const;
};

// The file's form, {"level": 1.25, "servers": {"https://chat.example.com": 1.5}}, without
// "servers" while no server has its own; a missing, broken or foreign file reads as 100 %,
// a broken server's level as none.
std::string zoom_file_text(const ZoomLevels& levels);
ZoomLevels zoom_levels_from_text(std::string_view text);

// The levels the previous run left, with this run's changes.
ZoomLevels load_zoom_levels(App& app);
// The level the server's pages start with; the common one without a server.
double load_zoom_level(App& app, const std::optional<ServerOrigin>& server);

// A request from a view of the main window: the new level, written to the file when it
// changed, as the common level with one server and as the view's server's own with several.
// Other windows and the connect page for a new server keep their level unsaved.
double handle_zoom(App& app, std::string_view label, ZoomRequest request, double current);

}  // namespace velmo
