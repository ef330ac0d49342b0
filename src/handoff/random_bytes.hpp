#pragma once

#include <span>

#include "base/result.hpp"

namespace velmo {

// Fills out from the operating system's cryptographic random source; a failure carries
// the system's error text.
Result<void> fill_random(std::span<unsigned char> out);

}  // namespace velmo
