#pragma once

// Where the client's log lines and the toolkit's own messages go: the journal, under the
// program's identifier, when nobody reads standard error (a start from the launcher);
// standard error otherwise.

#include "base/log.hpp"

namespace velmo::desktop {

// What standard error is connected to now.
StandardError standard_error_now();

// Once, before the toolkit starts.
void route_log_lines();

}  // namespace velmo::desktop
