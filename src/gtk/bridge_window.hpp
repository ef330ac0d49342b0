#pragma once

// The window operations that pages may use, carried out on the GtkWindow that shows them.

#include <optional>

#include <gtk/gtk.h>

#include "shell/events.hpp"

namespace velmo::gtk {

// Where and with which button the pointer was last pressed in the page, for a move drag.
struct PointerPress {
    guint button = 0;
    int root_x = 0;
    int root_y = 0;
    guint32 time = 0;
};

class GtkWindowControl : public WindowControl {
public:
    explicit GtkWindowControl(GtkWindow* window);
    ~GtkWindowControl() override;
    GtkWindowControl(const GtkWindowControl&) = delete;
    GtkWindowControl& operator=(const GtkWindowControl&) = delete;

    void remember_press(const PointerPress& press) { last_press_ = press; }

    void start_dragging() override;
    void toggle_maximize() override;
    void minimize() override;
    bool is_maximized() override;
    // Closes once the reply is on its way; the close request may destroy the page's view.
    void close() override;

private:
    GWeakRef window_;
    std::optional<PointerPress> last_press_;
};

}  // namespace velmo::gtk
