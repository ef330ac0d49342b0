#pragma once

// The strip of servers along the left edge of a window with several views: a button per
// server with its page's icon (its initial until the engine has one), its host as tooltip
// and its unread count as a badge; a click, the button's menu and the window's keys choose
// items through ShellEvents::item_chosen. Event-loop thread only.

#include <functional>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/gobject_ptr.hpp"
#include "shell/events.hpp"

namespace velmo::webkitgtk {

class ServerStrip {
public:
    // The view with a label, or null.
    using FindView = std::function<WebKitWebView*(std::string_view label)>;

    // events outlives the strip; the window is the parent of its questions.
    ServerStrip(GtkWindow* window, ShellEvents& events, FindView find_view);
    // The box may outlive the strip in the window's teardown: its views' icon changes then
    // find no strip.
    ~ServerStrip();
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
    void show_icon(const ServerButton& entry, GtkWidget* button);
    void watch_icons();
    static void on_icon_changed(GObject* view, GParamSpec* property, gpointer box);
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
    FindView find_view_;
    desktop::GObjectPtr<GtkWidget> box_;
    std::vector<GtkWidget*> buttons_;  // children of box_
    std::vector<ServerButton> entries_;
};

}  // namespace velmo::webkitgtk
