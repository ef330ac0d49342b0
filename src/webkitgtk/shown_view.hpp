#pragma once

// A window with several views shows one of them at a time, in a stack; the window's keys
// act on the view shown.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// The view the window shows of those stacked with this one; the view itself when alone.
inline WebKitWebView* shown_view_beside(WebKitWebView* view) {
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view));
    if (parent == nullptr || !GTK_IS_STACK(parent)) return view;
    GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(parent));
    return shown != nullptr && WEBKIT_IS_WEB_VIEW(shown) ? WEBKIT_WEB_VIEW(shown) : view;
}

// Whether the window shows this view now.
inline bool view_is_shown(WebKitWebView* view) { return shown_view_beside(view) == view; }

}  // namespace velmo::webkitgtk
