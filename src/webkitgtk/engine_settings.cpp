#include "webkitgtk/engine_settings.hpp"

#include <cmath>

#include <glib.h>

namespace velmo::webkitgtk {
namespace {

// Where the kernel offers a GPU to render with; a machine without one has none of these.
constexpr const char* RENDER_NODES = "/dev/dri";
constexpr const char* RENDER_NODE_PREFIX = "renderD";

constexpr const char* TEXT_RESOLUTION = "gtk-xft-dpi";  // in 1024ths of a dot per inch
constexpr double UNSCALED_RESOLUTION = 96.0 * 1024.0;
// The engine's defaults, in CSS pixels, at the unscaled resolution.
constexpr double DEFAULT_FONT_SIZE = 16.0;
constexpr double DEFAULT_MONOSPACE_FONT_SIZE = 13.0;

bool has_render_node() {
    g_autoptr(GDir) folder = g_dir_open(RENDER_NODES, 0, nullptr);
    if (folder == nullptr) return false;
    while (const char* name = g_dir_read_name(folder)) {
        if (g_str_has_prefix(name, RENDER_NODE_PREFIX)) return true;
    }
    return false;
}

guint scaled(double size, int resolution) {
    if (resolution <= 0) return static_cast<guint>(size);
    return static_cast<guint>(std::lround(size * resolution / UNSCALED_RESOLUTION));
}

void apply_text_scaling(WebKitSettings* settings) {
    gint resolution = 0;
    g_object_get(gtk_settings_get_default(), TEXT_RESOLUTION, &resolution, nullptr);
    webkit_settings_set_default_font_size(settings, scaled(DEFAULT_FONT_SIZE, resolution));
    webkit_settings_set_default_monospace_font_size(settings, scaled(DEFAULT_MONOSPACE_FONT_SIZE, resolution));
}

void on_text_resolution_changed(GObject*, GParamSpec*, gpointer settings) {
    apply_text_scaling(WEBKIT_SETTINGS(settings));
}

// The desktop's text scaling reaches GTK as its text resolution, while the engine keeps 96
// CSS pixels to the inch whatever it is: the default font sizes carry the scaling instead,
// so text sized from them (the built-in pages size theirs in rem) grows with the desktop's.
// The engine follows the desktop's reduced-motion and high-contrast settings by itself.
void follow_text_scaling(WebKitSettings* settings) {
    apply_text_scaling(settings);
    g_signal_connect_object(gtk_settings_get_default(), "notify::gtk-xft-dpi",
                            G_CALLBACK(on_text_resolution_changed), settings, GConnectFlags{});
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
    follow_text_scaling(settings);
}

}  // namespace velmo::webkitgtk
