#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "main/app.hpp"

namespace velmo {

// Shows a desktop notification with an optional PNG picture; never fails.
void notify(App& app, std::string_view title, std::string_view body,
            const std::optional<std::vector<std::uint8_t>>& image);

}  // namespace velmo
