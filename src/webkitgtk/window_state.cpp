/*
 * Keeps one geometry record per window label, updated from GTK signals and put back on a window by
 * apply. remember must come before track, since track looks the label up in records_ at once.
 * capture is the one place that reads a window's geometry into its record; it holds off while the
 * label is in awaiting_apply_, which apply clears. The tracked window pointers are borrowed, so
 * untrack must run before a window is freed.
 */
#include "webkitgtk/window_state.hpp"

#include <algorithm>

#include "webkitgtk/display_traits.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* LABEL_KEY = "velmo-window-label";

// A window has no GdkWindow until it is realized; it then counts as having none of the states.
bool has_state(GtkWindow* window, GdkWindowState flag) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & flag) != 0;
}

}  // namespace

WindowStateStore::WindowStateStore(std::vector<std::string> never_remembered, std::vector<std::string> applied_on_reveal)
    : never_remembered_(std::move(never_remembered)),
      applied_on_reveal_(std::move(applied_on_reveal)) {}

bool WindowStateStore::remembered(std::string_view label) const {
    return std::find(never_remembered_.begin(), never_remembered_.end(), label) == never_remembered_.end();
}

void WindowStateStore::remember(WindowGeometries geometries) {
    records_ = std::move(geometries);
    // Records under labels that are no longer to be remembered are dropped here, or current would
    // hand them back for good.
    std::erase_if(records_, [this](const auto& entry) { return !remembered(entry.first); });
}

std::optional<WindowGeometry> WindowStateStore::record(std::string_view label) const {
    const auto it = records_.find(label);
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

// The handlers get this store as their data, which is also how untrack finds and disconnects them.
void WindowStateStore::track(std::string_view label, GtkWindow* window) {
    if (!remembered(label)) return;
    tracked_[std::string(label)] = window;
    // The label travels with the window so that the signal handlers can find its record.
    g_object_set_data_full(G_OBJECT(window), LABEL_KEY, g_strdup(std::string(label).c_str()), g_free);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window, "map", G_CALLBACK(on_map_change), this);
    g_signal_connect(window, "unmap", G_CALLBACK(on_map_change), this);
    const bool on_reveal =
        std::find(applied_on_reveal_.begin(), applied_on_reveal_.end(), label) != applied_on_reveal_.end();
    if (!on_reveal) {
        apply(label, window);
    } else if (records_.contains(label)) {
        // Showing the window must not overwrite what the reveal is about to apply.
        awaiting_apply_.insert(std::string(label));
    }
}

// Takes a last capture before letting go. On a window already unrealized capture returns at once,
// and the record stays as the earlier signals left it.
void WindowStateStore::untrack(std::string_view label) {
    const auto it = tracked_.find(label);
    if (it == tracked_.end()) return;
    capture(label, it->second);
    g_signal_handlers_disconnect_by_data(it->second, this);
    tracked_.erase(it);
}

void WindowStateStore::apply(std::string_view label, GtkWindow* window) {
    // The label leaves the waiting set even when there is no record, so that capture follows the
    // window from here on.
    if (const auto waiting = awaiting_apply_.find(label); waiting != awaiting_apply_.end()) awaiting_apply_.erase(waiting);
    const auto saved = record(label);
    if (!saved) return;
    // The normal size and place are set with the window unmaximized, and the state is put back
    // afterwards, so leaving it later returns to them. prev_x and prev_y serve here because x and
    // y may be those of the maximized window. Example: a 1000x700 window at 200,150, maximized at
    // 0,0, has x 0 and prev_x 200; it is moved to 200,150 and then maximized.
    if (saved->maximized) gtk_window_unmaximize(window);
    if (saved->fullscreen) gtk_window_unfullscreen(window);
    gtk_window_resize(window, saved->width, saved->height);
    gtk_window_move(window, saved->prev_x, saved->prev_y);
    if (saved->maximized) gtk_window_maximize(window);
    if (saved->fullscreen) gtk_window_fullscreen(window);
}

void WindowStateStore::capture(std::string_view label, GtkWindow* window) {
    // Both checks precede the lookup below, which creates a missing record: a window that was
    // never realized must not leave an empty one behind.
    if (!gtk_widget_get_realized(GTK_WIDGET(window)) || awaiting_apply_.contains(label)) return;
    WindowGeometry& record = records_[std::string(label)];
    record.decorated = gtk_window_get_decorated(window) != FALSE;
    const bool mapped = gtk_widget_get_mapped(GTK_WIDGET(window)) != FALSE;
    record.visible = mapped;
    // A hidden window keeps the geometry and state it had when it was last shown: the
    // window manager clears the maximised state of a window it no longer shows.
    if (!mapped) return;
    record.maximized = has_state(window, GDK_WINDOW_STATE_MAXIMIZED);
    record.fullscreen = has_state(window, GDK_WINDOW_STATE_FULLSCREEN);
    // Where the compositor places windows the client never learns the position: the one
    // remembered from a session that knew it is kept.
    const bool placed = window_positions_known(window);
    if (placed) gtk_window_get_position(window, &record.x, &record.y);
    // Size and previous position stay those of the normal window, for apply to return to.
    if (record.maximized || record.fullscreen) return;
    gtk_window_get_size(window, &record.width, &record.height);
    if (!placed) return;
    record.prev_x = record.x;
    record.prev_y = record.y;
}

// Refreshes the tracked windows first. The result also holds records of windows closed earlier or
// not opened in this run, so writing it out loses none of them.
WindowGeometries WindowStateStore::current() {
    for (const auto& [label, window] : tracked_) capture(label, window);
    return records_;
}

// FALSE lets GTK's own handling of the event go on; the same holds for on_state.
gboolean WindowStateStore::on_configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    on_map_change(widget, self);
    return FALSE;
}

gboolean WindowStateStore::on_state(GtkWidget* widget, GdkEvent*, gpointer self) {
    on_map_change(widget, self);
    return FALSE;
}

void WindowStateStore::on_map_change(GtkWidget* widget, gpointer self) {
    const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), LABEL_KEY));
    if (label != nullptr) static_cast<WindowStateStore*>(self)->capture(label, GTK_WINDOW(widget));
}

}  // namespace velmo::webkitgtk
