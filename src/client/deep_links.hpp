#pragma once

#include <string>
#include <vector>

#include "shell/events.hpp"
#include "state/app.hpp"

namespace velmo {

// Arguments that may hold links of the client's scheme, by the road they came:
// - the first start's own command line: the arguments spelled exactly "velmo://…", all of
//   which must parse, go to the sign-in hand-off;
// - a second start's command line: each such argument that parses goes to the hand-off,
//   then the main window comes forward whatever became of them, unless that start asked
//   for the background;
// - the desktop's request to open links: every element must parse, or none is looked at;
//   no window comes forward by itself.
void handle_links(App& app, const std::vector<std::string>& arguments, LinkRoad road);

}  // namespace velmo
