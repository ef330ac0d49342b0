#include "commands/notify.hpp"

#include <utility>

#include "base/dropped_failure.hpp"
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
    // The desktop's notification service may take its time to answer; the page does not wait.
    app.shell.spawn([&shell = app.shell, notification = std::move(notification)] {
        ignore_in_passing(shell.show_notification(notification));
    });
}

}  // namespace velmo
