#pragma once

// Desktop notifications through the freedesktop notification service.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velmo::gtk {

class NotificationService {
public:
    // Event-loop thread; names the application to the notification service.
    NotificationService(std::string_view app_name, std::string_view desktop_entry);

    // Any thread; blocks until the service has answered.
    Result<void> show(const Notification& notification) const;

private:
    std::string desktop_entry_;
};

}  // namespace velmo::gtk
