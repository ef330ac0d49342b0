// Placeholder until the badge lands.
#include "commands/set_badge.hpp"

namespace velmo {

void set_badge(App&, std::uint32_t, const std::optional<std::vector<std::uint8_t>>&) {}

}  // namespace velmo
