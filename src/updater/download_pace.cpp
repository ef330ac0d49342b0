#include "updater/download_pace.hpp"

namespace velmo {

namespace {

using std::chrono::milliseconds;

// Chunks that arrive close together share one mark, so the marks of a stretch stay few
// however fast the download is.
constexpr milliseconds MARK_STEP(100);

}  // namespace

void DownloadPace::add(milliseconds at, std::uint64_t bytes) {
    const std::uint64_t received = marks_.back().received + bytes;
    // The starting mark stays at nothing received.
    if (marks_.size() > 1 && at < marks_.back().at + MARK_STEP) {
        marks_.back().received = received;
    } else {
        marks_.push_back({at, received});
    }
    // Only the mark just before the last stretch and the ones after it are ever looked at.
    while (marks_.size() > 1 && marks_[1].at < at - PACE_STRETCH) marks_.pop_front();
}

std::uint64_t DownloadPace::received_before(milliseconds at, bool including) const {
    std::uint64_t received = 0;
    for (const Mark& mark : marks_) {
        if (mark.at > at || (mark.at == at && !including)) break;
        received = mark.received;
    }
    return received;
}

bool DownloadPace::too_slow(milliseconds now) const {
    if (now < PACE_STRETCH) return false;
    // The stretch includes its first instant: a chunk at the very start counts.
    const std::uint64_t in_stretch = received_before(now, true) - received_before(now - PACE_STRETCH, false);
    const auto stretch_ms = static_cast<std::uint64_t>(milliseconds(PACE_STRETCH).count());
    return in_stretch * 1000 < MIN_BYTES_PER_SECOND * stretch_ms;
}

}  // namespace velmo
