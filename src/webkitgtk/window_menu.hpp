#pragma once

// The tray menu's items offered inside the windows, for desktops that show no tray: the
// quit shortcut (Ctrl+Q) in every window and dialog, and on F10 a menu at the top left
// corner of the windows that ask for one. Both choose items through the same handler as the
// tray menu.
// Event-loop thread only.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "shell/shell.hpp"

namespace velmo::webkitgtk {

// The items of the window's menu in order: those offered there, without separators at
// either end or side by side.
std::vector<const MenuItem*> window_menu_items(const std::vector<MenuItem>& items);

// The tray menu's items with those of the windows' menus alone, each after the item whose id
// it is paired with (at the end when there is none).
std::vector<MenuItem> with_window_only_items(const std::vector<MenuItem>& items,
                                             const std::vector<std::pair<std::string, MenuItem>>& window_only);

// The quit shortcut also works while the dialog has the focus, through the window it belongs
// to (its transient parent, looked up at each key press).
void pass_quit_shortcut(GtkWindow* dialog);

class WindowMenu {
public:
    using Chosen = std::function<void(std::string_view id)>;

    // chosen outlives the windows the shortcuts are added to.
    explicit WindowMenu(Chosen chosen) : chosen_(std::move(chosen)) {}
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;

    // The items come with the tray; until then the shortcuts do nothing.
    void set_items(const std::vector<MenuItem>& items, std::string quit_item);
    // False when no item has the id.
    bool set_item(std::string_view id, std::string_view label, bool enabled);

    // Adds the shortcuts to the window; with_menu adds F10, the menu anchored at anchor.
    void add_shortcuts(GtkWindow* window, GtkWidget* anchor, bool with_menu);

private:
    void choose(std::string_view id);
    void pop_up(GtkWidget* anchor);
    static gboolean on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data);
    static gboolean on_menu_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data);
    static void on_item_activated(GtkMenuItem* item, gpointer data);
    static void on_menu_closed(GtkMenuShell* menu, gpointer);

    Chosen chosen_;
    std::vector<MenuItem> items_;
    std::string quit_item_;
};

}  // namespace velmo::webkitgtk
