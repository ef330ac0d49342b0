#pragma once

#include "app/app.hpp"

namespace velmo {

// Sends the user to the server's sign-in page in the system browser.
Result<void> begin_browser_login(App& app);

}  // namespace velmo
