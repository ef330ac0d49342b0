#include "commands/notify.hpp"

#include "state/notifications.hpp"
#include "commands/picture_cache.hpp"
#include "base/shorten_text.hpp"

namespace velmo {

Notification prepare_notification(App& app, std::string_view title, std::string_view body,
                                  const std::optional<std::vector<std::uint8_t>>& image) {
    auto notification = plain_notification(title, body);
    if (image) {
        if (auto path = cache_picture(app.facts.cache_dir, *image))
            notification.image_path = with_replacement_characters(path->string());
    }
    return notification;
}

void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image) {
    show_notification(app, prepare_notification(app, title, body, image));
}

}  // namespace velmo
