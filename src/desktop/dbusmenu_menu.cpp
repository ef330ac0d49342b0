#include "desktop/dbusmenu_menu.hpp"

#include <algorithm>

#include "desktop/callback_guard.hpp"

namespace velmo::desktop {
namespace {

void set_label(DbusmenuMenuitem* item, std::string_view label) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, std::string(label).c_str());
}

}  // namespace

DbusmenuMenu::DbusmenuMenu(const char* object_path, const std::vector<MenuItem>& items, Chosen chosen)
    : chosen_(std::move(chosen)), root_(adopt(dbusmenu_menuitem_new())) {
    for (const auto& wanted : items) dbusmenu_menuitem_child_append(root_.get(), make_item(wanted).get());
    server_ = adopt(dbusmenu_server_new(object_path));
    dbusmenu_server_set_root(server_.get(), root_.get());
}

GObjectPtr<DbusmenuMenuitem> DbusmenuMenu::make_item(const MenuItem& wanted) {
    auto item = adopt(dbusmenu_menuitem_new());
    if (wanted.separator()) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        return item;
    }
    set_label(item.get(), wanted.label);
    dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, wanted.enabled);
    auto entry = std::make_unique<Entry>(Entry{wanted.id, wanted.enabled, retain(item.get()), this});
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), entry.get());
    entries_.push_back(std::move(entry));
    return item;
}

bool DbusmenuMenu::has_item(std::string_view id) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry->id == id; });
}

void DbusmenuMenu::insert_after(std::string_view id, const MenuItem& wanted) {
    guint position = g_list_length(dbusmenu_menuitem_get_children(root_.get()));
    for (const auto& entry : entries_) {
        if (entry->id == id) position = dbusmenu_menuitem_get_position(entry->item.get(), root_.get()) + 1;
    }
    // The server tells the tray host that the layout changed.
    dbusmenu_menuitem_child_add_position(root_.get(), make_item(wanted).get(), position);
}

DbusmenuMenu::~DbusmenuMenu() {
    for (const auto& entry : entries_) g_signal_handlers_disconnect_by_data(entry->item.get(), entry.get());
}

bool DbusmenuMenu::set_item(std::string_view id, std::string_view label, bool enabled) {
    for (const auto& entry : entries_) {
        if (entry->id != id) continue;
        set_label(entry->item.get(), label);
        dbusmenu_menuitem_property_set_bool(entry->item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
        entry->enabled = enabled;
        return true;
    }
    return false;
}

void DbusmenuMenu::on_item_activated(DbusmenuMenuitem*, guint, gpointer data) {
    const auto* entry = static_cast<Entry*>(data);
    // A host may still send clicks for an item shown as disabled.
    if (!entry->enabled) return;
    guard_callback([&] { entry->menu->chosen_(entry->id); });
}

}  // namespace velmo::desktop
