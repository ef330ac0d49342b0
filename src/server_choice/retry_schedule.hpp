#pragma once

// How often the page for an unreachable server tries the server again by itself: soon at
// first, for a server that restarts or a network that comes back, then once a minute.

#include <chrono>

namespace velmo {

// The wait before the next try, after this many tries in a row that failed the same way.
std::chrono::seconds next_try_delay(unsigned failed_tries);

}  // namespace velmo
