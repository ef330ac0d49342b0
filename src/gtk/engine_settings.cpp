#include "gtk/engine_settings.hpp"

#include <glib.h>

namespace velmo::gtk {
namespace {

// Where the kernel offers a GPU to render with; a machine without one has none of these.
constexpr const char* RENDER_NODES = "/dev/dri";
constexpr const char* RENDER_NODE_PREFIX = "renderD";

bool has_render_node() {
    g_autoptr(GDir) folder = g_dir_open(RENDER_NODES, 0, nullptr);
    if (folder == nullptr) return false;
    while (const char* name = g_dir_read_name(folder)) {
        if (g_str_has_prefix(name, RENDER_NODE_PREFIX)) return true;
    }
    return false;
}

}  // namespace

// The server's web application is reloaded at every start and reached again after every
// "Change server…": the engine's browser caches (memory and disk) serve it. A smaller model
// saved nothing measurable at idle and would refetch the application's scripts.
void configure_web_context(WebKitWebContext* context) {
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
}

// Without a GPU the engine's compositing runs on a software OpenGL (llvmpipe): no smoother
// than painting on the CPU, slower to start, and about 40 MiB more in the web process
// (render targets and the software rasteriser's state). With a GPU the engine keeps its
// default, so scrolling stays smooth on real graphics hardware.
void configure_view(WebKitSettings* settings) {
    static const bool gpu = has_render_node();
    if (!gpu) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace velmo::gtk
