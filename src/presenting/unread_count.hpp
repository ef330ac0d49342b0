#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/app.hpp"

namespace velmo {

// The tray tooltip for an unread-mentions count: the product name alone at 0.
std::string tray_tooltip(std::string_view product_name, std::uint32_t count);

// With several servers, the total's tooltip and a line for each server's count.
std::string servers_tooltip(std::string_view product_name, const ServerList& list);

// Shows the count on the launcher badge (none at 0) and in the tray tooltip; each is set
// whether or not the other could be.
void show_unread_count(App& app, std::uint32_t count);

}  // namespace velmo
