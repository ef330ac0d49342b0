#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/app.hpp"

namespace velmo {

struct CurrentServer {
    std::optional<std::string> url;  // server URL text
    bool dev = false;
};

CurrentServer current_server(App& app);
// Connects the calling window to the server the user typed.
Result<void> connect(App& app, std::string_view window_label, std::string_view url);
Result<void> change_server(App& app);

// Forgets the server and brings the main window back to the connect page.
Result<void> reset_server_choice(App& app);
}  // namespace velmo
