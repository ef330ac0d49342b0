/*
 * Copies the version held in the app's configuration into a string.
 */
#include "commands/app_version.hpp"

namespace velmo {

std::string app_version(App& app) { return std::string(app.config.version); }

}  // namespace velmo
