/*
 * Keeps one geometry record per window label, read from a JSON file by load(), refreshed by GTK
 * signals while a window is tracked, and written back by save(). load() has to come before
 * track(), because track() either applies the stored record at once or marks its label as awaiting
 * the reveal. The signal handlers lead to capture(), which skips a label that is still waiting, so
 * the loaded record survives the window being shown until apply() ends the wait.
 */
#include "shell/gtk/window_state.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace velmo::gtk {
namespace {

constexpr const char* LABEL_KEY = "velmo-window-label";

// Leaves out untouched unless the member exists with exactly the wanted kind: 1 is refused for a
// bool, and true or 800.0 for an int.
template <class T>
bool read_member(const nlohmann::json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else {
        if (!it->is_number_integer()) return false;
    }
    out = it->get<T>();
    return true;
}

// All ten members are required, so an entry lacking just one is dropped whole instead of being
// filled with defaults.
std::optional<WindowRecord> record_from_json(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    WindowRecord record;
    const bool complete = read_member(object, "width", record.width) && read_member(object, "height", record.height) &&
                          read_member(object, "x", record.x) && read_member(object, "y", record.y) &&
                          read_member(object, "prev_x", record.prev_x) && read_member(object, "prev_y", record.prev_y) &&
                          read_member(object, "maximized", record.maximized) &&
                          read_member(object, "visible", record.visible) &&
                          read_member(object, "decorated", record.decorated) &&
                          read_member(object, "fullscreen", record.fullscreen);
    // A record that capture() first made while its window was hidden or maximised still has width
    // 0 and height 0; it is dropped here when it is read back.
    if (!complete || record.width <= 0 || record.height <= 0) return std::nullopt;
    return record;
}

// A window that is not realized has no GdkWindow yet and counts as having none of the states.
bool has_state(GtkWindow* window, GdkWindowState flag) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & flag) != 0;
}

}  // namespace

// ordered_json keeps insertion order, so the assignments below fix the order in the file. The keys
// must match those in record_from_json(), or each stored entry is dropped at the next load.
nlohmann::ordered_json records_to_json(const WindowRecords& records) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [label, record] : records) {
        nlohmann::ordered_json entry;
        entry["width"] = record.width;
        entry["height"] = record.height;
        entry["x"] = record.x;
        entry["y"] = record.y;
        entry["prev_x"] = record.prev_x;
        entry["prev_y"] = record.prev_y;
        entry["maximized"] = record.maximized;
        entry["visible"] = record.visible;
        entry["decorated"] = record.decorated;
        entry["fullscreen"] = record.fullscreen;
        json[label] = std::move(entry);
    }
    return json;
}

WindowRecords records_from_json(const nlohmann::json& json) {
    WindowRecords records;
    if (!json.is_object()) return records;
    for (const auto& [label, value] : json.items()) {
        if (auto record = record_from_json(value)) records.emplace(label, *record);
    }
    return records;
}

WindowStateStore::WindowStateStore(std::optional<std::filesystem::path> file, std::vector<std::string> never_remembered,
                                   std::vector<std::string> applied_on_reveal)
    : file_(std::move(file)),
      never_remembered_(std::move(never_remembered)),
      applied_on_reveal_(std::move(applied_on_reveal)) {}

bool WindowStateStore::remembered(std::string_view label) const {
    return std::find(never_remembered_.begin(), never_remembered_.end(), label) == never_remembered_.end();
}

void WindowStateStore::load() {
    if (!file_) return;
    std::ifstream in(*file_);
    if (!in) return;
    // With exceptions off, a broken file parses to a discarded value, which is not an object and
    // so gives no records.
    records_ = records_from_json(nlohmann::json::parse(in, nullptr, false));
    // The file may still hold labels that are now excluded; without this, save() would write them
    // back.
    std::erase_if(records_, [this](const auto& entry) { return !remembered(entry.first); });
}

std::optional<WindowRecord> WindowStateStore::record(std::string_view label) const {
    const auto it = records_.find(label);
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

void WindowStateStore::track(std::string_view label, GtkWindow* window) {
    if (!remembered(label)) return;
    // The pointer is borrowed, and save() reads every tracked window through it, so untrack() must
    // run before the window is destroyed.
    tracked_[std::string(label)] = window;
    // The label travels with the window so that the signal handlers can find its record.
    g_object_set_data_full(G_OBJECT(window), LABEL_KEY, g_strdup(std::string(label).c_str()), g_free);
    // The handlers receive this store as their data, so it must stay at its address while windows
    // are tracked; untrack() disconnects them by the same pointer.
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window, "map", G_CALLBACK(on_map_change), this);
    g_signal_connect(window, "unmap", G_CALLBACK(on_map_change), this);
    const bool on_reveal =
        std::find(applied_on_reveal_.begin(), applied_on_reveal_.end(), label) != applied_on_reveal_.end();
    if (!on_reveal) {
        (void)apply(label, window);
    } else if (records_.contains(label)) {
        // Showing the window must not overwrite what the reveal is about to apply.
        awaiting_apply_.insert(std::string(label));
    }
}

void WindowStateStore::untrack(std::string_view label) {
    const auto it = tracked_.find(label);
    if (it == tracked_.end()) return;
    // The last reading needs a live window; if it is no longer realized, the earlier record
    // stands.
    capture(label, it->second);
    g_signal_handlers_disconnect_by_data(it->second, this);
    tracked_.erase(it);
}

Result<void> WindowStateStore::apply(std::string_view label, GtkWindow* window) {
    // The wait ends even when there is no record, and before the window is changed, so that the
    // resulting events are captured again.
    if (const auto waiting = awaiting_apply_.find(label); waiting != awaiting_apply_.end()) awaiting_apply_.erase(waiting);
    const auto saved = record(label);
    if (!saved) return {};
    // Size and position are set in the normal state and the special state is put back on top: a
    // record of 1200 by 800 at 100, 50 that was maximised gets that geometry first, then is
    // maximised.
    if (saved->maximized) gtk_window_unmaximize(window);
    if (saved->fullscreen) gtk_window_unfullscreen(window);
    gtk_window_resize(window, saved->width, saved->height);
    // prev_x and prev_y, since x and y may hold the position of the maximised window.
    gtk_window_move(window, saved->prev_x, saved->prev_y);
    if (saved->maximized) gtk_window_maximize(window);
    if (saved->fullscreen) gtk_window_fullscreen(window);
    return {};
}

void WindowStateStore::capture(std::string_view label, GtkWindow* window) {
    // Before realization there is no state to read, and going on would overwrite a loaded record
    // with false flags.
    if (!gtk_widget_get_realized(GTK_WIDGET(window)) || awaiting_apply_.contains(label)) return;
    WindowRecord& record = records_[std::string(label)];
    record.maximized = has_state(window, GDK_WINDOW_STATE_MAXIMIZED);
    record.fullscreen = has_state(window, GDK_WINDOW_STATE_FULLSCREEN);
    record.decorated = gtk_window_get_decorated(window) != FALSE;
    const bool mapped = gtk_widget_get_mapped(GTK_WIDGET(window)) != FALSE;
    record.visible = mapped;
    // A hidden window keeps the geometry it had when it was last shown.
    if (!mapped) return;
    gtk_window_get_position(window, &record.x, &record.y);
    // Only the normal state updates the size and the return position. A window at 100, 50 that is
    // maximised to 0, 0 gets x and y 0, while prev_x 100, prev_y 50 and the old size stay.
    if (record.maximized || record.fullscreen) return;
    gtk_window_get_size(window, &record.width, &record.height);
    record.prev_x = record.x;
    record.prev_y = record.y;
}

Result<void> WindowStateStore::save() {
    for (const auto& [label, window] : tracked_) capture(label, window);
    if (!file_) return fail("the configuration folder is unknown");
    std::error_code error;
    std::filesystem::create_directories(file_->parent_path(), error);
    if (error) return fail(error.message());
    // Written beside the target, so that the rename stays in one folder and replaces the old file
    // only once the new one is complete.
    const auto temporary = std::filesystem::path(file_->string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << records_to_json(records_).dump();
        // Also catches a failed open, as the stream stays in its failed state; the previous file
        // is then left as it was.
        if (!out.flush()) return fail("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, *file_, error);
    if (error) return fail(error.message());
    return {};
}

// FALSE lets GTK go on handling the event; TRUE would stop it here.
gboolean WindowStateStore::on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    on_map_change(widget, self);
    return FALSE;
}

gboolean WindowStateStore::on_state(GtkWidget* widget, GdkEvent*, gpointer self) {
    on_map_change(widget, self);
    return FALSE;
}

// Connected directly to map and unmap, which pass no event, and called by the two event handlers
// above.
void WindowStateStore::on_map_change(GtkWidget* widget, gpointer self) {
    const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), LABEL_KEY));
    if (label != nullptr) static_cast<WindowStateStore*>(self)->capture(label, GTK_WINDOW(widget));
}

}  // namespace velmo::gtk
