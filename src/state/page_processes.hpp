#pragma once

// What the client knows of the processes that run its views' pages: when they ended lately,
// a page to load again once its view is shown, and a process that does not answer.
// Touched on the event-loop thread only.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmo {

using SteadyTime = std::chrono::steady_clock::time_point;

struct PageProcess {
    // When the view's process ended lately, oldest first; the client's own ending is not counted.
    std::vector<SteadyTime> ends;
    // It ended while its view was out of sight: the page loads again once the view is shown.
    bool reload_when_shown = false;
    // The engine reported it not answering, and not answering again since.
    bool unresponsive = false;
    // Tells the wait that runs now from the ones begun before.
    unsigned wait = 0;
    // The view carries the notice that offers to reload it.
    bool offered = false;
};

// By view label.
using PageProcesses = std::map<std::string, PageProcess, std::less<>>;

}  // namespace velmo
