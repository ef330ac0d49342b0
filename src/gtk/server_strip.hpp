#pragma once

// The strip of servers along the left edge of a window with several views: a button per
// server with its initial, its host as tooltip and its unread count as a badge; a click,
// the button's menu and the window's keys choose items through ShellEvents::tray_menu.
// Event-loop thread only.

#include <vector>

#include <gtk/gtk.h>

#include "gtk/gobject_ptr.hpp"
#include "shell/events.hpp"

namespace velmo::gtk {

class ServerStrip {
public:
    // events outlives the strip; the window is the parent of its questions.
    ServerStrip(GtkWindow* window, ShellEvents& events);
    ServerStrip(const ServerStrip&) = delete;
    ServerStrip& operator=(const ServerStrip&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    // No buttons hide the strip.
    void set_buttons(std::vector<ServerButton> buttons);
    // Ctrl+1 to Ctrl+9, Ctrl+Tab and Ctrl+Shift+Tab while the strip shows; true when taken.
    bool take_key(const GdkEventKey& key);

private:
    void rebuild();
    void update(std::size_t index, GtkWidget* button);
    void choose(const std::string& id);
    void pop_up_menu(std::size_t index, GtkWidget* button, const GdkEvent* trigger);
    void ask(std::size_t index);
    static void on_clicked(GtkButton* button, gpointer data);
    static gboolean on_button_press(GtkWidget* button, GdkEventButton* event, gpointer data);
    static gboolean on_popup_menu(GtkWidget* button, gpointer data);
    static void on_menu_item(GtkMenuItem* item, gpointer data);
    static void on_answer(GtkDialog* dialog, gint response, gpointer data);

    GtkWindow* window_;
    ShellEvents& events_;
    GObjectPtr<GtkWidget> box_;
    std::vector<GtkWidget*> buttons_;  // children of box_
    std::vector<ServerButton> entries_;
};

}  // namespace velmo::gtk
