/*
 * Checks when DownloadPace calls a download too slow. Each case feeds its arrivals to a new pace
 * object in order of time and then asks once, at now_ms. All times are plain numbers counted from
 * the start, so no test waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "updater/download_pace.hpp"

namespace velmo {
namespace {

using std::chrono::milliseconds;

struct Arrival {
    int at_ms;
    std::uint64_t bytes;
};

// Chunks of `bytes` every `every_ms` from `from_ms` up to (not including) `until_ms`.
std::vector<Arrival> steady(int from_ms, int until_ms, int every_ms, std::uint64_t bytes) {
    std::vector<Arrival> arrivals;
    // steady(0, 10000, 1000, 1) gives ten arrivals, at 0, 1000 and so on up to 9000.
    for (int at = from_ms; at < until_ms; at += every_ms) arrivals.push_back({at, bytes});
    return arrivals;
}

std::vector<Arrival> operator+(std::vector<Arrival> a, const std::vector<Arrival>& b) {
    // Joins by appending without sorting, so the earlier arrivals must stand on the left.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint64_t KIB = 1024;

TEST(DownloadPaceTest, TooSlowOnlyBelowTheMinimumRateOverTheLastStretchAfterTheFirst) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        int now_ms;
        bool slow;
    };
    // The cases fix a stretch of 5 seconds and a minimum of 64 KiB a second, or 327680 bytes in a
    // stretch. 700 bytes every 10 ms make 350000 and pass; 640 make 320000 and are too slow. The
    // edge belongs to the stretch: an arrival at 0 still counts at 5000, but one at 50 no longer
    // counts at 5051.
    const Case cases[] = {
        {"nothing yet, within the first stretch", {}, 4999, false},
        {"nothing after the first stretch", {}, 5000, true},
        {"one byte a second", steady(0, 10000, 1000, 1), 10000, true},
        {"exactly the minimum rate", steady(0, 10000, 1000, 64 * KIB), 10000, false},
        {"just below the minimum rate", steady(0, 10000, 1000, 63 * KIB), 10000, true},
        {"many small chunks just above the rate", steady(0, 10000, 10, 700), 10000, false},
        {"many small chunks just below the rate", steady(0, 10000, 10, 640), 10000, true},
        {"fast at first, then stalled: the old bytes leave the stretch",
         steady(0, 4000, 100, 1000 * KIB), 9100, true},
        {"fast at first, then stalled: still inside the stretch", steady(0, 4000, 100, 1000 * KIB), 8000, false},
        {"stalled, then a burst in the last stretch", std::vector<Arrival>{{5500, 400 * KIB}}, 6000, false},
        {"a burst at the start counts for the first stretch", std::vector<Arrival>{{50, 400 * KIB}}, 5000, false},
        {"and leaves the stretch after it", std::vector<Arrival>{{50, 400 * KIB}}, 5051, true},
        {"a chunk at the very start", std::vector<Arrival>{{0, 400 * KIB}}, 5000, false},
        {"slow for long, fast in the last stretch",
         steady(0, 20000, 1000, 1) + steady(20000, 25000, 100, 100 * KIB), 25000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadPace pace;
        for (const auto& arrival : c.arrivals) pace.add(milliseconds(arrival.at_ms), arrival.bytes);
        EXPECT_EQ(pace.too_slow(milliseconds(c.now_ms)), c.slow);
    }
}

}  // namespace
}  // namespace velmo
