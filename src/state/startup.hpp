#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/launch_window_life.hpp"

namespace velmo {

inline constexpr std::string_view PHASE_CHECKING = "checking";
inline constexpr std::string_view PHASE_DOWNLOADING = "downloading";
inline constexpr std::string_view PHASE_INSTALLING = "installing";
inline constexpr std::string_view PHASE_STARTING = "starting";

struct StartupStatus {
    std::string phase;  // empty until the start-up task runs
    std::optional<std::string> version;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
};

// Progress of the start-up update, whether the main window has finished loading, and the
// launch window's life.
struct Startup {
    StartupStatus status;
    // Set by the main window's page-load hook.
    bool main_loaded = false;
    // Set once the server has answered the main window's page (or the page finished).
    bool main_answered = false;
    // The hand-over to the main window waits for its page to load, or for its time bound.
    bool hand_over_waiting = false;
    LaunchWindowLife launch;
};

}  // namespace velmo
