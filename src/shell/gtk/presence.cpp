// Placeholder until the tray, notifications and badge land.
#include "shell/gtk/presence.hpp"

namespace velmo::gtk {

struct Presence::Impl {};

Presence::Presence(const Config&, ShellEvents&) : impl_(std::make_unique<Impl>()) {}
// Defined after Impl because a std::unique_ptr needs the complete type to destroy it.
Presence::~Presence() = default;

// Reports success without making an icon, so has_tray() is what tells a caller that there is none;
// the tooltip and menu item calls fail.
Result<void> Presence::create_tray(const TraySpec&) { return {}; }
bool Presence::has_tray(std::string_view) const { return false; }
Result<void> Presence::set_tray_tooltip(std::string_view, std::string_view) { return fail("no tray"); }
Result<void> Presence::set_menu_item(std::string_view, std::string_view, bool) { return fail("no tray"); }
Result<void> Presence::set_badge(std::optional<std::uint32_t>) { return {}; }
Result<void> Presence::show_notification(const Notification&) { return fail("notifications are not available"); }

}  // namespace velmo::gtk
