/*
 * Tests by a trial run whether bwrap can set up namespaces, and turns on the engine's sandbox only
 * if it can. The constructor checks the programs and starts the run without waiting;
 * unavailable_reason waits for its exit status and enable_sandbox acts on the answer. A child_
 * other than 0 means a run still to be collected.
 */
#include "webkitgtk/sandbox.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "base/log.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"

namespace velmo::webkitgtk {
namespace {

// The programs the engine starts its web processes with, where the engine looks for them.
constexpr std::array<const char*, 2> SANDBOX_PROGRAMS{"/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy"};
constexpr const char* UNSANDBOXED = "web pages run without a sandbox";
constexpr const char* NO_NAMESPACES = N_("bwrap cannot create namespaces here (user namespaces may be switched off)");
// "{}" is the missing program.
constexpr std::string_view NOT_INSTALLED = N_("{} is not installed");

}  // namespace

SandboxProbe::SandboxProbe() {
    for (const char* program : SANDBOX_PROGRAMS) {
        // The first missing program settles the answer: reason_ is set and child_ stays 0, so
        // nothing is waited for later.
        if (!g_file_test(program, G_FILE_TEST_IS_EXECUTABLE)) {
            reason_ = fill_placeholders(translate(NOT_INSTALLED), {program});
            return;
        }
    }
    // A sandbox as small as the engine's: new namespaces, the system read-only.
    const char* argv[] = {SANDBOX_PROGRAMS[0], "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent",
                          "--", "/bin/true", nullptr};
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself and collect could not
    // read its status.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, nullptr, nullptr, &child_, nullptr)) {
        child_ = 0;
        reason_ = translate(NO_NAMESPACES);
    }
}

SandboxProbe::~SandboxProbe() { collect(); }

// Waits for the run; true when it ended well.
bool SandboxProbe::collect() {
    if (child_ == 0) return false;
    int status = 0;
    pid_t ended = 0;
    // A signal can interrupt the wait, so it is repeated on EINTR.
    do {
        ended = waitpid(child_, &status, 0);
    } while (ended < 0 && errno == EINTR);
    g_spawn_close_pid(child_);
    child_ = 0;
    return ended > 0 && g_spawn_check_wait_status(status, nullptr);
}

std::optional<std::string> SandboxProbe::unavailable_reason() {
    // Only the first call waits; collect sets child_ to 0, so later calls return the stored
    // reason_.
    if (child_ != 0 && !collect()) reason_ = translate(NO_NAMESPACES);
    return reason_;
}

std::optional<std::string> enable_sandbox(WebKitWebContext* context, SandboxProbe& probe) {
    if (auto reason = probe.unavailable_reason()) {
        log_line(std::string(UNSANDBOXED) + ": " + *reason);
        return reason;
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return std::nullopt;
}

}  // namespace velmo::webkitgtk
