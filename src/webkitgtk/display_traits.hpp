#pragma once

// What differs between an X11 display and the others (Wayland): on X11 the client places
// its windows and gives the window manager the time of a request to come forward; elsewhere
// the compositor places windows and judges activation itself.

#include <gtk/gtk.h>

namespace velmo::webkitgtk {

// The time to pass when the window is brought forward: the current event's, else the
// X server's now; GDK_CURRENT_TIME where there is neither.
guint32 present_time(GtkWindow* window);

// Whether the display lets the client read and set window positions.
bool window_positions_known(GtkWindow* window);

}  // namespace velmo::webkitgtk
