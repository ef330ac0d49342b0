#pragma once

// The window geometry store: follows size, position, maximised and full-screen state of
// each remembered window, and applies what the previous run left. The application keeps
// the records in its file.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include "base/result.hpp"
#include "shell/window_geometry.hpp"

namespace velmo::webkitgtk {

class WindowStateStore {
public:
    WindowStateStore(std::vector<std::string> never_remembered, std::vector<std::string> applied_on_reveal);

    // What the previous run left, for the windows created from now on.
    void remember(WindowGeometries geometries);
    // Follows the window's geometry from now on; applies the remembered one unless the
    // label is applied on reveal.
    void track(std::string_view label, GtkWindow* window);
    void untrack(std::string_view label);
    void apply(std::string_view label, GtkWindow* window);
    // The current geometry of every remembered window.
    WindowGeometries current();

    std::optional<WindowGeometry> record(std::string_view label) const;

private:
    bool remembered(std::string_view label) const;
    void capture(std::string_view label, GtkWindow* window);
    static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_state(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_map_change(GtkWidget* widget, gpointer self);

    std::vector<std::string> never_remembered_;
    std::vector<std::string> applied_on_reveal_;
    WindowGeometries records_;
    std::map<std::string, GtkWindow*, std::less<>> tracked_;
    std::set<std::string, std::less<>> awaiting_apply_;
};

}  // namespace velmo::webkitgtk
