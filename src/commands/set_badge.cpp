#include "commands/set_badge.hpp"

#include "state/unread_count.hpp"

namespace velmo {

// The overlay picture is accepted from the page but not shown.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>&) {
    show_unread_count(app, count);
}

}  // namespace velmo
