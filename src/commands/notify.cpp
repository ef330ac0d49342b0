// Placeholder until notifications land.
#include "commands/notify.hpp"

namespace velmo {

void notify(App&, std::string_view, std::string_view, const std::optional<std::vector<std::uint8_t>>&) {}

}  // namespace velmo
