#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "state/app.hpp"

namespace velmo {

// The notification as handed to the desktop: shortened texts and, when the picture could
// be stored, the path of its cached copy.
// Writes a file: workers only.
Notification prepare_notification(const std::optional<std::filesystem::path>& cache_dir, std::string_view title,
                                  std::string_view body, const std::optional<std::vector<std::uint8_t>>& image);

// Shows a desktop notification with an optional PNG picture; never fails. Storing the
// picture writes a file, so that runs on a worker, and the notification is shown back on
// the loop; the desktop queues the display.
// From a view of a server that is not shown (with several), a click shows that server.
void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image, std::string_view view = {});

}  // namespace velmo
