#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace velmo {

// The launch window waits for an archive only while it arrives at a fair pace: once the
// first stretch has passed, a download that averaged less than the minimum rate over the
// last stretch lets the main window show, as the bound on the whole download does.
inline constexpr auto PACE_STRETCH = std::chrono::seconds(5);
inline constexpr std::uint64_t MIN_BYTES_PER_SECOND = 64 * 1024;

// The bytes received so far, against the time since the download began.
class DownloadPace {
public:
    void add(std::chrono::milliseconds at, std::uint64_t bytes);
    // Whether, at the given time, the last stretch brought less than the minimum rate;
    // never within the first stretch.
    bool too_slow(std::chrono::milliseconds now) const;

private:
    struct Mark {
        std::chrono::milliseconds at;
        std::uint64_t received;  // in all, up to and including this mark
    };
    // The received total just before the time, or at it when `including`.
    std::uint64_t received_before(std::chrono::milliseconds at, bool including) const;

    std::deque<Mark> marks_{{std::chrono::milliseconds(0), 0}};
};

}  // namespace velmo
