#pragma once

// The web processes run in the engine's bubblewrap sandbox: a mount namespace of their
// own that sees only what the engine binds in, so a page that breaks the engine cannot
// read the user's files.

#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace velmo::gtk {

// Why the sandbox cannot start on this machine (a program missing, namespaces refused), or
// nothing when it can.
std::optional<std::string> sandbox_unavailable_reason();

// Switches the sandbox on before the first web process starts; where it cannot start, the
// pages run without it and one line on standard error says why.
void enable_sandbox(WebKitWebContext* context);

}  // namespace velmo::gtk
