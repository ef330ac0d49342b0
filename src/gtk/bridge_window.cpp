/*
 * Carries out window operations for a page through a weak reference, so a control that outlives
 * its window does nothing instead of touching freed memory. Each operation takes a strong
 * reference for its own duration.
 */
#include "gtk/bridge_window.hpp"

#include "gtk/gobject_ptr.hpp"

namespace velmo::gtk {
namespace {

// g_weak_ref_get returns a new strong reference or null; adopt takes it over, so it is released
// with the returned pointer.
GObjectPtr<GtkWindow> get(GWeakRef& ref) { return adopt(static_cast<GtkWindow*>(g_weak_ref_get(&ref))); }

gboolean close_later(gpointer data) {
    auto window = get(*static_cast<GWeakRef*>(data));
    if (window) gtk_window_close(window.get());
    return G_SOURCE_REMOVE;
}

void free_weak_ref(gpointer data) {
    auto* ref = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(ref);
    g_free(ref);
}

}  // namespace

GtkWindowControl::GtkWindowControl(GtkWindow* window) { g_weak_ref_init(&window_, window); }

GtkWindowControl::~GtkWindowControl() { g_weak_ref_clear(&window_); }

void GtkWindowControl::start_dragging() {
    auto window = get(window_);
    // A move drag needs a button, position and time, so without a remembered press nothing
    // happens.
    if (!window || !last_press_) return;
    gtk_window_begin_move_drag(window.get(), static_cast<gint>(last_press_->button), last_press_->root_x,
                               last_press_->root_y, last_press_->time);
}

void GtkWindowControl::toggle_maximize() {
    auto window = get(window_);
    if (!window) return;
    if (gtk_window_is_maximized(window.get())) {
        gtk_window_unmaximize(window.get());
    } else {
        gtk_window_maximize(window.get());
    }
}

void GtkWindowControl::minimize() {
    if (auto window = get(window_)) gtk_window_iconify(window.get());
}

bool GtkWindowControl::is_maximized() {
    auto window = get(window_);
    return window && gtk_window_is_maximized(window.get());
}

void GtkWindowControl::close() {
    auto window = get(window_);
    if (!window) return;
    // The idle callback gets a weak reference of its own on the heap, because this control may be
    // gone before it runs. GLib calls free_weak_ref once the source is removed.
    auto* ref = g_new0(GWeakRef, 1);
    g_weak_ref_init(ref, window.get());
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, close_later, ref, free_weak_ref);
}

}  // namespace velmo::gtk
