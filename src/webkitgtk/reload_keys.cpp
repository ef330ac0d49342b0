/*
 * Binds F5 and Ctrl+R on a window to a handler that reloads a view. The view is looked up through
 * shown_view_beside at each key press, so the bound view only serves as the starting point.
 */
#include "webkitgtk/reload_keys.hpp"

#include "webkitgtk/shown_view.hpp"

namespace velmo::webkitgtk {
namespace {

gboolean on_reload_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    webkit_web_view_reload(shown_view_beside(WEBKIT_WEB_VIEW(data)));
    // TRUE marks the key as handled.
    return TRUE;
}

}  // namespace

void add_reload_keys(GtkWindow* window, WebKitWebView* view) {
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(window, group);
    g_object_unref(group);  // the window holds it
    gtk_accel_group_connect(group, GDK_KEY_F5, GdkModifierType{}, GtkAccelFlags{},
                            g_cclosure_new(G_CALLBACK(on_reload_key), view, nullptr));
    gtk_accel_group_connect(group, GDK_KEY_r, GDK_CONTROL_MASK, GtkAccelFlags{},
                            g_cclosure_new(G_CALLBACK(on_reload_key), view, nullptr));
}

}  // namespace velmo::webkitgtk
