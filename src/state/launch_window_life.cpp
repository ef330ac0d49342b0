/*
 * Times the launch window: one function decides when it is due, and the class remembers what was
 * opened, shown and seen, so that the hand-over can tell how long it must stay.
 */
#include "state/launch_window_life.hpp"

namespace velmo {

bool launch_window_due(std::chrono::milliseconds waited, bool server_answered, bool fetching_update) {
    if (waited < LAUNCH_DELAY) return false;
    // At 1000 ms an unanswered server opens it; an answered one with no update keeps it closed
    // until 4000 ms.
    return fetching_update || !server_answered || waited >= LAUNCH_LATEST;
}

bool LaunchWindowLife::main_is_shown() const { return main_shown_; }

bool LaunchWindowLife::open_unless_shown_main(const std::function<void()>& open) {
    if (main_shown_ || open_) return false;
    // Marked first, so that the opening cannot start a second one.
    open_ = true;
    open();
    return true;
}

LaunchWindowLife::AtHandOver LaunchWindowLife::main_shown() {
    main_shown_ = true;
    AtHandOver at;
    at.opened = open_;
    if (at.opened) at.seen_at = seen_at_;
    return at;
}

void LaunchWindowLife::page_seen() {
    // The first sighting counts, so repeated requests do not lengthen the stay.
    if (!seen_at_) seen_at_ = Clock::now();
}

std::optional<LaunchWindowLife::Clock::time_point> LaunchWindowLife::stay_until(const AtHandOver& at) {
    if (!at.seen_at) return std::nullopt;
    return *at.seen_at + LAUNCH_SHOWN_AT_LEAST;
}

}  // namespace velmo
