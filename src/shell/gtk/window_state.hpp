#pragma once

// The window geometry store: remembers size, position, maximised and full-screen state
// per window label in one JSON file of the configuration folder, written on exit.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace velmo::gtk {

struct WindowRecord {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int prev_x = 0;  // the position to return to from maximised or full screen
    int prev_y = 0;
    bool maximized = false;
    bool visible = false;
    bool decorated = true;
    bool fullscreen = false;
};

using WindowRecords = std::map<std::string, WindowRecord, std::less<>>;

// The file's form: one object mapping labels to records, members in a fixed order.
nlohmann::ordered_json records_to_json(const WindowRecords& records);
// Entries that are not well-formed records are dropped.
WindowRecords records_from_json(const nlohmann::json& json);

class WindowStateStore {
public:
    // file: nullopt when the configuration folder is unknown (nothing is read or written).
    WindowStateStore(std::optional<std::filesystem::path> file, std::vector<std::string> never_remembered,
                     std::vector<std::string> applied_on_reveal);

    // Reads the file written by the previous run; a missing or broken file is no record.
    void load();
    // Follows the window's geometry from now on; applies the remembered one unless the
    // label is applied on reveal.
    void track(std::string_view label, GtkWindow* window);
    void untrack(std::string_view label);
    Result<void> apply(std::string_view label, GtkWindow* window);
    // Takes the current geometry of every tracked window and writes the file.
    Result<void> save();

    std::optional<WindowRecord> record(std::string_view label) const;

private:
    bool remembered(std::string_view label) const;
    void capture(std::string_view label, GtkWindow* window);
    static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_state(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_map_change(GtkWidget* widget, gpointer self);

    std::optional<std::filesystem::path> file_;
    std::vector<std::string> never_remembered_;
    std::vector<std::string> applied_on_reveal_;
    WindowRecords records_;
    std::map<std::string, GtkWindow*, std::less<>> tracked_;
    std::set<std::string, std::less<>> awaiting_apply_;
};

}  // namespace velmo::gtk
