#pragma once

#include <chrono>
#include <functional>

namespace velmo {

using MonotonicTime = std::chrono::steady_clock::time_point;
// Reads the monotonic clock; tests pass one they can move forward.
using MonotonicClock = std::function<MonotonicTime()>;

inline MonotonicTime monotonic_now() { return std::chrono::steady_clock::now(); }

}  // namespace velmo
