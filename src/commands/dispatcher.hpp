#pragma once

#include <optional>

#include "state/app.hpp"
#include "state/command_entry.hpp"
#include "shell/events.hpp"

namespace velmo {

// Runs one page call that passed the grant check and answers it; nullopt when no command
// has its name.
std::optional<Reply> dispatch(App& app, const Call& call);

}  // namespace velmo
