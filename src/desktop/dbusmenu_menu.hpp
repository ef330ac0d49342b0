#pragma once

// The tray menu, served over D-Bus as com.canonical.dbusmenu for the desktop's tray host.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include "desktop/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

class DbusmenuMenu {
public:
    using Chosen = std::function<void(std::string_view id)>;

    // Exports the items at the object path on the session bus; chosen runs on the
    // event-loop thread with the id of an activated item.
    DbusmenuMenu(const char* object_path, const std::vector<MenuItem>& items, Chosen chosen);
    ~DbusmenuMenu();
    DbusmenuMenu(const DbusmenuMenu&) = delete;
    DbusmenuMenu& operator=(const DbusmenuMenu&) = delete;

    // False when no item has the id.
    bool set_item(std::string_view id, std::string_view label, bool enabled);
    bool has_item(std::string_view id) const;
    // Adds the item after the one with the id, or last when there is none.
    void insert_after(std::string_view id, const MenuItem& wanted);

private:
    struct Entry {
        std::string id;
        bool enabled;
        GObjectPtr<DbusmenuMenuitem> item;
        DbusmenuMenu* menu;
    };
    GObjectPtr<DbusmenuMenuitem> make_item(const MenuItem& wanted);
    static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer data);

    Chosen chosen_;
    GObjectPtr<DbusmenuMenuitem> root_;
    std::vector<std::unique_ptr<Entry>> entries_;
    GObjectPtr<DbusmenuServer> server_;
};

}  // namespace velmo::desktop
