#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace velmo {

// The tray tooltip for an unread-mentions count: the product name alone at 0.
std::string tray_tooltip(std::string_view product_name, std::uint32_t count);

// Shows the unread-mentions count on the launcher and in the tray tooltip; never fails.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>& overlay);

}  // namespace velmo
