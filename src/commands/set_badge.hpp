#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "state/app.hpp"

namespace velmo {

// Shows the unread-mentions count on the launcher and in the tray tooltip; never fails.
// The count is the calling view's server's; with several servers the launcher shows the sum.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>& overlay,
               std::string_view view = {});

}  // namespace velmo
