#include "commands/set_badge.hpp"

#include "base/dropped_failure.hpp"
#include "commands/tray_tooltip.hpp"

namespace velmo {

// The overlay picture is accepted from the page but not shown. The badge and the tooltip
// are updated independently: a desktop without either still gets the other.
void set_badge(App& app, std::uint32_t count, const std::optional<std::vector<std::uint8_t>>&) {
    ignore_in_passing(app.shell.set_badge(count == 0 ? std::nullopt : std::optional(count)));
    ignore_in_passing(app.shell.set_tray_tooltip(tray_tooltip(app.config.product_name, count)));
}

}  // namespace velmo
