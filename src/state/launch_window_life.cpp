#include "state/launch_window_life.hpp"

namespace velmo {

bool launch_window_due(std::chrono::milliseconds waited, bool server_answered, bool fetching_update) {
    if (waited < LAUNCH_DELAY) return false;
    return fetching_update || !server_answered || waited >= LAUNCH_LATEST;
}

bool LaunchWindowLife::main_is_shown() {
    std::lock_guard lock(mutex_);
    return main_shown_;
}

bool LaunchWindowLife::open_unless_shown_main(const std::function<void()>& open) {
    {
        std::lock_guard lock(mutex_);
        if (main_shown_ || opening_ || open_) return false;
        opening_ = true;
    }
    open();
    {
        std::lock_guard lock(mutex_);
        opening_ = false;
        open_ = true;
    }
    opened_.notify_all();
    return true;
}

LaunchWindowLife::AtHandOver LaunchWindowLife::main_shown(bool may_wait) {
    std::unique_lock lock(mutex_);
    main_shown_ = true;
    if (may_wait) opened_.wait(lock, [&] { return !opening_; });
    AtHandOver at;
    at.opened = open_ || opening_;
    if (at.opened) at.seen_at = seen_at_;
    return at;
}

void LaunchWindowLife::page_seen() {
    std::lock_guard lock(mutex_);
    if (!seen_at_) seen_at_ = Clock::now();
}

std::optional<LaunchWindowLife::Clock::time_point> LaunchWindowLife::stay_until(const AtHandOver& at) {
    if (!at.seen_at) return std::nullopt;
    return *at.seen_at + LAUNCH_SHOWN_AT_LEAST;
}

}  // namespace velmo
