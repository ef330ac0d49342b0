#include "commands/notify.hpp"

#include "state/notifications.hpp"
#include "commands/picture_cache.hpp"
#include "base/shorten_text.hpp"
#include "server/server_views.hpp"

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
            const std::optional<std::vector<std::uint8_t>>& image, std::string_view view) {
    auto notification = prepare_notification(app, title, body, image);
    notification.click_item = show_item_of_view(app, view);
    show_notification(app, std::move(notification));
}

}  // namespace velmo
