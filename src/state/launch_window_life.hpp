#pragma once

// The launch window's life, so that it never only flickers nor slows the main window down.
// It covers waiting for the server: it opens once start-up has taken LAUNCH_DELAY without
// the main window being shown, while an update is fetched or the server has not answered
// the main window's page yet. Where the server has answered, the page is being laid out in
// the hidden main window, and a launch window starting its own web process then would only
// compete with it: it opens only if that takes until LAUNCH_LATEST. Once its page has been
// seen it stays at least LAUNCH_SHOWN_AT_LEAST, so that it can be read; a launch window
// handed over before its page was seen closes unseen.

#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

constexpr std::chrono::milliseconds LAUNCH_DELAY{700};
constexpr std::chrono::milliseconds LAUNCH_LATEST{4000};
constexpr std::chrono::milliseconds LAUNCH_SHOWN_AT_LEAST{600};

// Whether the launch window should open now, `waited` after set-up.
bool launch_window_due(std::chrono::milliseconds waited, bool server_answered, bool fetching_update);

class LaunchWindowLife {
public:
    using Clock = std::chrono::steady_clock;

    // What the hand-over finds: whether the window was opened, and when its page was first
    // seen (nullopt: never).
    struct AtHandOver {
        bool opened = false;
        std::optional<Clock::time_point> seen_at;
    };

    // Runs `open` unless the main window was shown first; true when it ran.
    bool open_unless_shown_main(const std::function<void()>& open);
    // The main window is shown: no launch window is opened from now on.
    AtHandOver main_shown();
    bool main_is_shown() const;
    // The launch page asked for the progress: it runs, and is on screen or about to be.
    void page_seen();

    // The moment until which a launch window must stay; nullopt when it may go at once.
    static std::optional<Clock::time_point> stay_until(const AtHandOver& at_hand_over);

private:
    bool open_ = false;
    bool main_shown_ = false;
    std::optional<Clock::time_point> seen_at_;
};

}  // namespace velmo
