#include "gtk/notification_service.hpp"

#include <mutex>

#include <libnotify/notify.h>

#include "gtk/gobject_ptr.hpp"

namespace velmo::gtk {
namespace {

constexpr const char* DESKTOP_ENTRY_HINT = "desktop-entry";
constexpr const char* IMAGE_PATH_HINT = "image-path";
constexpr const char* NOT_SHOWN = "the notification could not be shown";

// The library keeps one connection proxy for the process and creates it on first use
// without a lock; display threads take turns through it.
std::mutex& display_turn() {
    static std::mutex turn;
    return turn;
}

}  // namespace

// The library honours the first name it is given; later calls are answered as already done.
NotificationService::NotificationService(std::string_view app_name, std::string_view desktop_entry)
    : desktop_entry_(desktop_entry) {
    if (!notify_is_initted()) notify_init(std::string(app_name).c_str());
}

Result<void> NotificationService::show(const Notification& notification) const {
    const char* image = notification.image_path ? notification.image_path->c_str() : nullptr;
    auto shown = adopt(notify_notification_new(notification.title.c_str(), notification.body.c_str(), image));
    notify_notification_set_hint_string(shown.get(), DESKTOP_ENTRY_HINT, desktop_entry_.c_str());
    if (image != nullptr) notify_notification_set_hint_string(shown.get(), IMAGE_PATH_HINT, image);

    std::lock_guard turn(display_turn());
    g_autoptr(GError) error = nullptr;
    if (!notify_notification_show(shown.get(), &error)) return fail(error != nullptr ? error->message : NOT_SHOWN);
    return {};
}

}  // namespace velmo::gtk
