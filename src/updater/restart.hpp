#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.hpp"

namespace velmo {

// What a restart into the bundle at the install place executes: the program there (not
// the running one's path, which after a swap names the removed old program) with the
// original arguments minus links of the scheme, which were meant for one use only. The
// background option is kept only when the new copy is to start in the background too.
Relaunch relaunch_into(const std::filesystem::path& install_place, const std::vector<std::string>& arguments,
                       std::string_view scheme, bool background);

// When the program at the install place does not start as the version, the previous
// bundle kept beside it is put back. Takes its time: workers only.
void ensure_bundle_starts(const std::filesystem::path& install_place, std::string_view version);

// Ends the application through the same exit path as Quit and starts the bundle at the
// install place, in the background or not. On the event loop; returns at once, and the
// process ends when the event loop has stopped.
void relaunch_application(App& app, const std::filesystem::path& install_place, bool background);

// Both: ensure_bundle_starts on a worker, then relaunch_application back on the loop.
void restart_application(App app, const std::filesystem::path& install_place, std::string_view version,
                         bool background);

}  // namespace velmo
