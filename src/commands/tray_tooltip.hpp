#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// The tray tooltip for an unread-mentions count: the product name alone at 0.
std::string tray_tooltip(std::string_view product_name, std::uint32_t count);

}  // namespace velmo
