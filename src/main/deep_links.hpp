#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace velmo {

// A second start of the client handed over its arguments: the links among them go to the
// sign-in hand-off, then the main window comes forward whatever became of them. Runs on a
// worker thread.
void handle_second_instance(App& app, const std::vector<std::string>& args, std::string_view cwd);

// Links the desktop opened while the client runs, as a JSON array of strings; one bad
// element drops the whole delivery. Brings no window forward by itself.
void handle_link_event(App& app, std::string_view payload);

}  // namespace velmo
