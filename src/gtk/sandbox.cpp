/*
 * Probes whether bubblewrap can work here before turning the engine's sandbox on. The checks run
 * from cheap to costly, first that both programs are executable and then one real trial run, and
 * the first failure becomes the reason that is printed instead of enabling.
 */
#include "gtk/sandbox.hpp"

#include <array>
#include <cstdio>

#include <glib.h>

namespace velmo::gtk {
namespace {

// The programs the engine starts its web processes with, where the engine looks for them.
constexpr std::array<const char*, 2> SANDBOX_PROGRAMS{"/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy"};
constexpr const char* UNSANDBOXED = "web pages run without a sandbox";

// A sandbox as small as the engine's: new namespaces, the system read-only.
bool namespaces_work(const char* bwrap) {
    // Runs /bin/true inside fresh namespaces, so exit status 0 shows that bwrap could set them up.
    // The call blocks until the trial exits.
    const char* argv[] = {bwrap, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "--", "/bin/true", nullptr};
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, nullptr, nullptr, &status, &error);
    // bwrap can start and still be refused its namespaces, so both the spawn and the exit status
    // count.
    return ran && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

std::optional<std::string> sandbox_unavailable_reason() {
    for (const char* program : SANDBOX_PROGRAMS) {
        if (!g_file_test(program, G_FILE_TEST_IS_EXECUTABLE)) return std::string(program) + " is not installed";
    }
    // Entry 0 has to stay bwrap, because it is the program run here.
    if (!namespaces_work(SANDBOX_PROGRAMS[0])) {
        return "bwrap cannot create namespaces here (user namespaces may be switched off)";
    }
    return std::nullopt;
}

void enable_sandbox(WebKitWebContext* context) {
    if (auto reason = sandbox_unavailable_reason()) {
        std::fprintf(stderr, "%s: %s\n", UNSANDBOXED, reason->c_str());
        return;
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace velmo::gtk
