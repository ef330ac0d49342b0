#include "commands/notify.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "commands/picture_cache.hpp"
#include "commands/shorten_text.hpp"

namespace velmo {

Notification prepare_notification(App& app, std::string_view title, std::string_view body,
                                  const std::optional<std::vector<std::uint8_t>>& image) {
    Notification notification{shorten_text(title, TITLE_LIMIT), shorten_text(body, BODY_LIMIT), std::nullopt};
    if (image) {
        if (auto path = cache_picture(app.shell.cache_dir(), *image))
            notification.image_path = with_replacement_characters(path->string());
    }
    return notification;
}

void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image) {
    auto notification = prepare_notification(app, title, body, image);
    try {
        std::thread([&shell = app.shell, notification = std::move(notification)] {
            try {
                (void)shell.show_notification(notification);
            } catch (...) {
                // Nobody waits for this thread; an escaping exception would end the process.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to show it on: this notification is dropped, the application runs on.
    }
}

}  // namespace velmo
