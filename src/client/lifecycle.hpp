#pragma once

#include <string_view>

#include "state/app.hpp"

namespace velmo {

// A close request of the main window hides it while the desktop shows the tray, and ends
// the client otherwise; true when the close was cancelled.
bool handle_close_request(App& app, std::string_view label);
// The user activated the running client again.
void handle_reopen(App& app);

}  // namespace velmo
