/*
 * Passes a restart request straight on to the application's shell.
 */
#include "updater/restart_application.hpp"

namespace velmo {

void restart_application(App& app) { app.shell.restart(); }

}  // namespace velmo
