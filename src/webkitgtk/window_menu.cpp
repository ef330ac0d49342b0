/*
 * Filters and merges lists of menu items, and offers them inside GTK windows through accelerators
 * and a popup built afresh at each opening. The quit key and the popup's entries both end in
 * choose, which hands an item's id to the chosen_ callback. The GTK callbacks hold plain pointers
 * to the WindowMenu, so it must outlive the windows and menus they belong to. Entries carry their
 * own copy of the id and label, so a change to items_ reaches the next popup, not the open one.
 */
#include "webkitgtk/window_menu.hpp"

#include <algorithm>
#include <memory>

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr const char* ITEM_ID_KEY = "velmo-menu-item-id";

struct MenuKey {
    WindowMenu* menu;
    GtkWidget* anchor;  // inside the window, so alive while its shortcut is
};

// Runs when the F10 closure is finalized and takes back the ownership that add_shortcuts released
// into it.
void free_menu_key(gpointer data, GClosure*) { std::unique_ptr<MenuKey> owned(static_cast<MenuKey*>(data)); }

// Idle callback that owns the reference taken in on_menu_closed, so the pointer holds until the
// unref here. Removing the source makes it run once.
gboolean destroy_menu(gpointer menu) {
    gtk_widget_destroy(GTK_WIDGET(menu));
    g_object_unref(menu);
    return G_SOURCE_REMOVE;
}

gboolean on_dialog_key(GtkWidget* dialog, GdkEventKey* event, gpointer) {
    // The mask drops Caps Lock and Num Lock but keeps Shift, so Ctrl+Shift+Q is refused. With Caps
    // Lock on the key arrives as Q, hence the lower-casing below.
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_q) return FALSE;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    if (parent == nullptr) return FALSE;
    // The parent's own accelerator does the work. Its answer goes back to GTK: on FALSE the dialog
    // handles the key as usual.
    return gtk_accel_groups_activate(G_OBJECT(parent), GDK_KEY_q, GDK_CONTROL_MASK);
}

}  // namespace

void pass_quit_shortcut(GtkWindow* dialog) {
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_dialog_key), nullptr);
}

// The pointers lead into the caller's vector and hold only while it is unchanged. For separator,
// A, separator, B (not offered), separator, C, separator the result is A, separator, C: the first
// separator finds an empty list, the third follows another one since B was skipped, and the last
// is popped after the loop.
std::vector<const MenuItem*> window_menu_items(const std::vector<MenuItem>& items) {
    std::vector<const MenuItem*> shown;
    for (const auto& item : items) {
        if (!item.in_window_menu) continue;
        if (item.separator() && (shown.empty() || shown.back()->separator())) continue;
        shown.push_back(&item);
    }
    if (!shown.empty() && shown.back()->separator()) shown.pop_back();
    return shown;
}

std::vector<MenuItem> with_window_only_items(const std::vector<MenuItem>& items,
                                             const std::vector<std::pair<std::string, MenuItem>>& window_only) {
    std::vector<MenuItem> merged;
    std::vector<bool> placed(window_only.size(), false);
    for (const auto& item : items) {
        merged.push_back(item);
        for (std::size_t i = 0; i < window_only.size(); ++i) {
            // A separator is no anchor, even if its id matches. The placed flag keeps a repeated
            // id in items from adding the same entry twice. With items a, b and pairs (a, X), (z,
            // Y), (a, W) the result is a, X, W, b, Y.
            if (placed[i] || item.separator() || window_only[i].first != item.id) continue;
            merged.push_back(window_only[i].second);
            placed[i] = true;
        }
    }
    for (std::size_t i = 0; i < window_only.size(); ++i) {
        if (!placed[i]) merged.push_back(window_only[i].second);
    }
    return merged;
}

void WindowMenu::set_items(const std::vector<MenuItem>& items, std::string quit_item) {
    items_ = items;
    quit_item_ = std::move(quit_item);
}

// Changes the first match in place; separators are passed over, so an empty id cannot hit one.
bool WindowMenu::set_item(std::string_view id, std::string_view label, bool enabled) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const MenuItem& item) { return !item.separator() && item.id == id; });
    if (it == items_.end()) return false;
    it->label = std::string(label);
    it->enabled = enabled;
    return true;
}

void WindowMenu::add_shortcuts(GtkWindow* window, GtkWidget* anchor, bool with_menu) {
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(window, group);
    g_object_unref(group);  // the window holds it
    // This closure borrows the WindowMenu and so has no free function, unlike the F10 one, which
    // owns its MenuKey.
    gtk_accel_group_connect(group, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                            g_cclosure_new(G_CALLBACK(on_quit_key), this, nullptr));
    if (!with_menu) return;
    gtk_accel_group_connect(group, GDK_KEY_F10, GdkModifierType{}, GtkAccelFlags{},
                            g_cclosure_new(G_CALLBACK(on_menu_key), std::make_unique<MenuKey>(MenuKey{this, anchor}).release(), free_menu_key));
}

void WindowMenu::choose(std::string_view id) {
    // A copy: the handler may change the items.
    const std::string chosen(id);
    chosen_(chosen);
}

void WindowMenu::pop_up(GtkWidget* anchor) {
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem* item : window_menu_items(items_)) {
        GtkWidget* entry = item->separator() ? gtk_separator_menu_item_new()
                                              : gtk_menu_item_new_with_label(item->label.c_str());
        if (!item->separator()) {
            gtk_widget_set_sensitive(entry, item->enabled ? TRUE : FALSE);
            // The entry owns this copy of the id, so it stays readable if items_ is replaced while
            // the menu is open.
            g_object_set_data_full(G_OBJECT(entry), ITEM_ID_KEY, g_strdup(item->id.c_str()), g_free);
            g_signal_connect(entry, "activate", G_CALLBACK(on_item_activated), this);
            // The key that quits from any of the client's windows shows beside its item.
            if (item->id == quit_item_) {
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), GDK_KEY_q,
                                          GDK_CONTROL_MASK);
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(on_menu_closed), nullptr);
    // GTK hands out a copy of the event, freed below, or null when no event is being handled.
    GdkEvent* trigger = gtk_get_current_event();
    gtk_menu_popup_at_widget(GTK_MENU(menu), anchor, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    if (trigger != nullptr) gdk_event_free(trigger);
    // As with a menu bar's F10, the keyboard starts on the first item.
    gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), TRUE);
}

gboolean WindowMenu::on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    auto* self = static_cast<WindowMenu*>(data);
    return desktop::guard_callback(
        [&]() -> gboolean {
            // Without a quit item the key is reported as not taken, so the focused widget can
            // still receive it.
            if (self->quit_item_.empty()) return FALSE;
            self->choose(self->quit_item_);
            return TRUE;
        },
        gboolean{TRUE});
}

gboolean WindowMenu::on_menu_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    const auto* key = static_cast<const MenuKey*>(data);
    return desktop::guard_callback(
        [&]() -> gboolean {
            // Tests the filtered list, not items_: a list with nothing for the window menu leaves
            // F10 to the page.
            if (window_menu_items(key->menu->items_).empty()) return FALSE;
            key->menu->pop_up(key->anchor);
            return TRUE;
        },
        gboolean{TRUE});
}

void WindowMenu::on_item_activated(GtkMenuItem* item, gpointer data) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ITEM_ID_KEY));
    if (id == nullptr) return;
    desktop::guard_callback([&] { static_cast<WindowMenu*>(data)->choose(id); });
}

// The item's activation follows the menu's closing, so the menu goes once both are done.
void WindowMenu::on_menu_closed(GtkMenuShell* menu, gpointer) { g_idle_add(destroy_menu, g_object_ref(menu)); }

}  // namespace velmo::webkitgtk
