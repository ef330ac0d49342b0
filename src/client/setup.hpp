#pragma once

#include "state/app.hpp"

namespace velmo {

// Decides which windows exist when the client is first shown; a failure is fatal.
Result<void> setup_application(App& app);

}  // namespace velmo
