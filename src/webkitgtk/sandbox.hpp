#pragma once

// The web processes run in the engine's bubblewrap sandbox: a mount namespace of their
// own that sees only what the engine binds in, so a page that breaks the engine cannot
// read the user's files.

#include <optional>
#include <string>

#include <glib.h>

#include <webkit2/webkit2.h>

namespace velmo::webkitgtk {

// Finds out whether the sandbox can start on this machine: the programs are there and one
// run of bwrap can make the namespaces. The run starts at construction, so that it goes on
// while the engine starts up.
class SandboxProbe {
public:
    SandboxProbe();
    ~SandboxProbe();
    SandboxProbe(const SandboxProbe&) = delete;
    SandboxProbe& operator=(const SandboxProbe&) = delete;

    // Why the sandbox cannot start (a program missing, namespaces refused), or nothing when
    // it can. Waits for the run.
    std::optional<std::string> unavailable_reason();

private:
    bool collect();

    std::optional<std::string> reason_;
    GPid child_ = 0;
};

// Switches the sandbox on before the first web process starts. Where it cannot start it
// gives the reason; the web processes then run without it, so the client shows no remote
// page unless the user chose to run without the sandbox.
std::optional<std::string> enable_sandbox(WebKitWebContext* context, SandboxProbe& probe);

}  // namespace velmo::webkitgtk
