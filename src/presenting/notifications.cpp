#include "presenting/notifications.hpp"

#include <utility>

#include "base/dropped_failure.hpp"
#include "base/shorten_text.hpp"

namespace velmo {

Notification plain_notification(std::string_view title, std::string_view body) {
    return Notification{shorten_text(title, TITLE_LIMIT), shorten_text(body, BODY_LIMIT), std::nullopt};
}

void show_notification(App& app, Notification notification) {
    ignore_in_passing(app.shell.show_notification(notification));
}

void notify_plain(App& app, std::string_view title, std::string_view body) {
    show_notification(app, plain_notification(title, body));
}

}  // namespace velmo
