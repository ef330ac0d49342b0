#pragma once

// Desktop notifications through the freedesktop notification service, shown one at a
// time by a worker thread of their own.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velmo::gtk {

// Displays waiting at most; beyond it the oldest waiting one is dropped, so a page that
// floods the desktop costs neither threads nor memory.
inline constexpr std::size_t WAITING_NOTIFICATIONS_LIMIT = 64;

class NotificationService {
public:
    // Event-loop thread; names the application to the notification service.
    NotificationService(std::string_view app_name, std::string_view desktop_entry);
    // A display that the service is slow to answer is left to finish on its own.
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Any thread; queues the notification and returns at once.
    void show(Notification notification);

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

}  // namespace velmo::gtk
