#pragma once

#include "app/app.hpp"

namespace velmo {

// Ends the run through the same exit path as Quit and starts the installed program again.
// The caller returns at once and does nothing more.
void restart_application(App& app);

}  // namespace velmo
