#pragma once

// Desktop notifications as the client shows them: texts shortened to what a notification
// holds, the display queued by the shell so that no caller waits for the desktop.

#include <string_view>

#include "base/notification_limits.hpp"
#include "state/app.hpp"

namespace velmo {

// The notification with its texts shortened and no picture.
Notification plain_notification(std::string_view title, std::string_view body);

// Shows the notification; never fails, never waits.
void show_notification(App& app, Notification notification);

// A notification without a picture.
void notify_plain(App& app, std::string_view title, std::string_view body);

}  // namespace velmo
