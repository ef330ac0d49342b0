#pragma once

// Menus over the built-in pages are dark, as the pages are whatever the desktop prefers: a
// light menu over them looks broken. A menu shown for a view (the right-click menu, the F10
// menu) gets a style class while the view shows a built-in page, and a style sheet of the
// pages' own colours for that class (black and white under a high-contrast theme, as the
// pages turn then); over the server's pages menus keep the desktop's look, which follows its
// light or dark preference as the pages do. The theme's own dark variant cannot be had for
// one menu: GTK applies it to every window at once.

#include <gtk/gtk.h>

#include "desktop/gobject_ptr.hpp"

namespace velmo::webkitgtk {

class DarkMenus {
public:
    // Event-loop thread, once the display is open; menus mapped from now on are dressed.
    DarkMenus();
    ~DarkMenus();
    DarkMenus(const DarkMenus&) = delete;
    DarkMenus& operator=(const DarkMenus&) = delete;

private:
    desktop::GObjectPtr<GtkCssProvider> style_;
    guint map_signal_ = 0;
    gulong hook_ = 0;
};

}  // namespace velmo::webkitgtk
