#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "state/app.hpp"

namespace velmo {

// The notification as handed to the desktop: shortened texts and, when the picture could
// be stored, the path of its cached copy.
Notification prepare_notification(App& app, std::string_view title, std::string_view body,
                                  const std::optional<std::vector<std::uint8_t>>& image);

// Shows a desktop notification with an optional PNG picture; never fails. Storing the
// picture writes a file, so it runs on a worker; the desktop queues the display.
// From a view of a server that is not shown (with several), a click shows that server.
void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image, std::string_view view = {});

}  // namespace velmo
