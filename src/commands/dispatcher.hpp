#pragma once

#include <optional>

#include "app/app.hpp"
#include "app/command_entry.hpp"
#include "shell/events.hpp"

namespace velmo {

// Runs one page call that passed the grant check and answers it; nullopt when no command
// has its name.
std::optional<Reply> dispatch(App& app, const Call& call);

}  // namespace velmo
