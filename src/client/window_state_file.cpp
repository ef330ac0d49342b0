/*
 * Turns window geometries into a JSON object with one record per window label and back, and reads
 * and writes that text through the app's saved files. Two tables pair each JSON key with the field
 * it fills, and both directions walk the same tables, so a key added there is written and required
 * at once. Reading is strict for a record and lenient for the file: a bad record is dropped while
 * the others stay. An unknown configuration folder gives no geometries on load and an error on
 * save.
 */
#include "client/window_state_file.hpp"

#include <array>
#include <cstdint>


namespace velmo {
namespace {

constexpr std::size_t LARGEST_FILE = 1 << 20;
constexpr std::string_view NO_FOLDER = "the configuration folder is unknown";
constexpr std::string_view CANNOT_SAVE = "cannot save the window state";

template <class T>
struct Member {
    const char* key;
    T WindowGeometry::*field;
};

// The members in the order the file lists them.
constexpr std::array<Member<int>, 6> NUMBERS{{
    {"width", &WindowGeometry::width},
    {"height", &WindowGeometry::height},
    {"x", &WindowGeometry::x},
    {"y", &WindowGeometry::y},
    {"prev_x", &WindowGeometry::prev_x},
    {"prev_y", &WindowGeometry::prev_y},
}};
constexpr std::array<Member<bool>, 4> FLAGS{{
    {"maximized", &WindowGeometry::maximized},
    {"visible", &WindowGeometry::visible},
    {"decorated", &WindowGeometry::decorated},
    {"fullscreen", &WindowGeometry::fullscreen},
}};

// All ten members must be present with the right type, so a record is taken whole or not at all;
// other members are ignored.
std::optional<WindowGeometry> geometry_from_json(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    WindowGeometry geometry;
    for (const auto& member : NUMBERS) {
        const auto it = object.find(member.key);
        if (it == object.end() || !it->is_number_integer()) return std::nullopt;
        const auto value = it->get<long long>();
        // Checked before the cast to int: 2147483648 drops the record instead of becoming another
        // number.
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        geometry.*member.field = static_cast<int>(value);
    }
    for (const auto& member : FLAGS) {
        const auto it = object.find(member.key);
        if (it == object.end() || !it->is_boolean()) return std::nullopt;
        geometry.*member.field = it->get<bool>();
    }
    // Negative positions pass, but a window needs a size of at least 1 by 1.
    if (geometry.width <= 0 || geometry.height <= 0) return std::nullopt;
    return geometry;
}

std::optional<std::filesystem::path> window_state_path(App& app) {
    auto folder = app.facts.config_dir;
    if (!folder) return std::nullopt;
    return *folder / WINDOW_STATE_FILE;
}

}  // namespace

nlohmann::ordered_json window_geometries_to_json(const WindowGeometries& geometries) {
    auto json = nlohmann::ordered_json::object();
    for (const auto& [label, geometry] : geometries) {
        nlohmann::ordered_json entry;
        for (const auto& member : NUMBERS) entry[member.key] = geometry.*member.field;
        for (const auto& member : FLAGS) entry[member.key] = geometry.*member.field;
        json[label] = std::move(entry);
    }
    return json;
}

WindowGeometries window_geometries_from_json(const nlohmann::json& json) {
    WindowGeometries geometries;
    if (!json.is_object()) return geometries;
    for (const auto& [label, value] : json.items()) {
        if (auto geometry = geometry_from_json(value)) geometries.emplace(label, *geometry);
    }
    return geometries;
}

WindowGeometries load_window_geometries(App& app) {
    const auto path = window_state_path(app);
    if (!path) return {};
    const auto text = app.saved.read(*path, LARGEST_FILE);
    if (!text) return {};
    // With exceptions turned off, broken text parses to a discarded value, which is not an object
    // and so yields no geometries.
    auto geometries = window_geometries_from_json(nlohmann::json::parse(*text, nullptr, false));
    // Saving writes each label it is given, so a record of the launch window is taken out here.
    geometries.erase(std::string(LAUNCH_WINDOW));
    return geometries;
}

Result<void> save_window_geometries(App& app, const WindowGeometries& geometries) {
    const auto path = window_state_path(app);
    if (!path) return fail(std::string(NO_FOLDER));
    app.saved.write(*path, window_geometries_to_json(geometries).dump(), CANNOT_SAVE);
    return {};
}

}  // namespace velmo
