/*
 * Shows a page's notification in two steps: a spawned task builds it and stores its picture, then
 * posts a second task that sets the click item and shows it.
 */
#include "commands/notify.hpp"

#include "base/shorten_text.hpp"
#include "commands/picture_cache.hpp"
#include "presenting/notifications.hpp"
#include "server_choice/server_views.hpp"

namespace velmo {

Notification prepare_notification(const std::optional<std::filesystem::path>& cache_dir, std::string_view title,
                                  std::string_view body, const std::optional<std::vector<std::uint8_t>>& image) {
    auto notification = plain_notification(title, body);
    if (image) {
        // A picture that cannot be stored leaves image_path unset, and the notification still goes
        // out with its texts.
        if (auto path = cache_picture(cache_dir, *image))
            notification.image_path = with_replacement_characters(path->string());
    }
    return notification;
}

void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image, std::string_view view) {
    // The task can run after the caller's buffers are gone, so it owns copies of the texts, the
    // picture and the view's label instead of holding views.
    app.tasks.spawn([app, cache_dir = app.facts.cache_dir, title = std::string(title), body = std::string(body), image,
                     view = std::string(view)] {
        auto notification = prepare_notification(cache_dir, title, body, image);
        app.tasks.post([app, notification = std::move(notification), view]() mutable {
            // The view's server is looked up once the notification is ready: it may have moved.
            notification.click_item = show_item_of_view(app, view);
            show_notification(app, std::move(notification));
        });
    });
}

}  // namespace velmo
