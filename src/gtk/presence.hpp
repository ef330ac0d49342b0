#pragma once

// The client's presence on the desktop outside its windows: the tray icon with its menu
// (StatusNotifierItem + dbusmenu), desktop notifications and the launcher badge.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/config.hpp"
#include "shell/events.hpp"
#include "shell/shell.hpp"

namespace velmo::gtk {

class Presence {
public:
    // Called on the event-loop thread once the loop runs; events outlives the object.
    Presence(const Config& config, ShellEvents& events);
    ~Presence();
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // Event-loop thread only.
    Result<void> create_tray(const TrayOptions& request);
    bool has_tray(std::string_view id) const;
    Result<void> set_tray_tooltip(std::string_view id, std::string_view text);
    Result<void> set_menu_item(std::string_view item_id, std::string_view label, bool enabled);
    Result<void> set_badge(std::optional<std::uint32_t> count);
    // Whether the desktop shows tray icons now.
    bool tray_host_present() const;

    // Any thread; queues the notification for display and returns at once.
    void show_notification(const Notification& notification);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::gtk
