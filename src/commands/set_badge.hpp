#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state/app.hpp"

namespace velmo {

// Shows the unread-mentions count on the launcher and in the tray tooltip; never fails.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>& overlay);

}  // namespace velmo
