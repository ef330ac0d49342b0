#include "commands/set_badge.hpp"

#include "server_choice/server_views.hpp"

namespace velmo {

// The overlay picture is accepted from the page but not shown.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>&,
               std::string_view view) {
    set_view_unread(app, view, count);
}

}  // namespace velmo
