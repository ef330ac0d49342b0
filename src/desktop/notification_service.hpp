#pragma once

// Desktop notifications through the freedesktop notification service, shown one at a
// time by a worker thread of their own. A click on a notification (its default action)
// is reported, so the user gets to the window the notification came from; its buttons,
// where the service shows buttons, open a file or show it in its folder.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

// Displays waiting at most; beyond it the oldest waiting one is dropped, so a page that
// floods the desktop costs neither threads nor memory.
inline constexpr std::size_t WAITING_NOTIFICATIONS_LIMIT = 64;
// Notifications on screen whose click is still answered; beyond it the oldest one is
// forgotten (it stays on screen, and a click on it is no longer reported).
inline constexpr std::size_t ANSWERED_NOTIFICATIONS_LIMIT = 64;

// What a page's own notification adds to the client's.
struct NotificationExtras {
    // A notification with the key of an earlier one replaces it, waiting or on screen;
    // empty: a notification of its own.
    std::string key;
    // Runs on the worker thread when the user clicks this notification.
    std::function<void()> clicked;
};

// A button of a notification was chosen, to do the action with the file.
using FileChosen = std::function<void(FileAction, const std::filesystem::path&)>;

class NotificationService {
public:
    // Event-loop thread; names the application to the notification service. activated runs
    // on the worker thread whenever the user clicks a notification, file_chosen whenever the
    // user chooses one of its buttons.
    NotificationService(std::string_view app_name, std::string_view desktop_entry, std::function<void()> activated,
                        FileChosen file_chosen);
    // A display that the service is slow to answer is left to finish on its own; no click
    // handler runs once this returns.
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Any thread; queue the notification, or close the one with the key, and return at once.
    void show(Notification notification, NotificationExtras extras = {});
    void close(std::string key);

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

}  // namespace velmo::desktop
