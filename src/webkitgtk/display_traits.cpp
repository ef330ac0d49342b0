#include "webkitgtk/display_traits.hpp"

#include <gdk/gdkx.h>

namespace velmo::webkitgtk {

// Requests to come forward here come from the tray, a second start or the desktop's
// reopen, none of which is an event of this process: the server's time stands for "now",
// so the window manager does not take the request for an old one and refuse it.
guint32 present_time(GtkWindow* window) {
    const guint32 event_time = gtk_get_current_event_time();
    if (event_time != GDK_CURRENT_TIME) return event_time;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
    return GDK_CURRENT_TIME;
}

bool window_positions_known(GtkWindow* window) {
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
}

}  // namespace velmo::webkitgtk
