#pragma once

// The geometry store's file: size, position, maximised and full-screen state of each
// remembered window, read at start and written as the run ends.

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "state/app.hpp"
#include "shell/window_geometry.hpp"

namespace velmo {

inline constexpr std::string_view WINDOW_STATE_FILE = ".window-state.json";

// The file's form: one object mapping labels to records, members in a fixed order.
nlohmann::ordered_json window_geometries_to_json(const WindowGeometries& geometries);
// Entries that are not well-formed records are dropped.
WindowGeometries window_geometries_from_json(const nlohmann::json& json);

// What the previous run left; a missing or broken file is no record. The launch window
// is never remembered.
WindowGeometries load_window_geometries(App& app);
Result<void> save_window_geometries(App& app, const WindowGeometries& geometries);

}  // namespace velmo
