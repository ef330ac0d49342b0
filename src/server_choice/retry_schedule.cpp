/*
 * Looks the wait up by the number of failed tries: 0 gives 5 seconds, 2 gives 30, 3 or more give
 * 60.
 */
#include "server_choice/retry_schedule.hpp"

#include <array>

namespace velmo {
namespace {

using namespace std::chrono_literals;

constexpr std::array DELAYS{5s, 10s, 30s, 60s};

}  // namespace

std::chrono::seconds next_try_delay(unsigned failed_tries) {
    return failed_tries < DELAYS.size() ? DELAYS[failed_tries] : DELAYS.back();
}

}  // namespace velmo
