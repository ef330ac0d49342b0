#pragma once

// The client's tray icon with its menu (StatusNotifierItem + dbusmenu), and whether the
// desktop shows tray icons at all.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/config.hpp"
#include "desktop/session_bus.hpp"
#include "shell/events.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

class Tray {
public:
    // Event-loop thread, once the loop runs; events outlives the object. A click on the
    // icon reopens the application; a menu item goes to item_chosen. icon_name is the themed
    // name where the application's icon is installed, empty to send the pixels alone. The
    // icon shows once the session bus has arrived; without one there is none.
    Tray(const Config& config, ShellEvents& events, std::string icon_name, SessionBus& bus);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Event-loop thread only.
    Result<void> create(const TrayOptions& request);
    Result<void> set_tooltip(std::string_view text);
    // The unread mentions as the launcher badge shows them: above zero, the icon carries a
    // mark and asks for attention. Kept for an icon created later.
    void set_mentions(std::uint32_t count);
    Result<void> set_menu_item(std::string_view item_id, std::string_view label, bool enabled);
    // A window-only item of the request the tray was created with joins its menu.
    Result<void> offer(std::string_view item_id);
    // Whether the desktop shows tray icons now.
    bool host_present() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace velmo::desktop
