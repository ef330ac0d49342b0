// Building the desktop backend: fails without a display.
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

#include "desktop/gobject_ptr.hpp"
#include "webkitgtk/gtk_shell.hpp"
#include "desktop/journal_log.hpp"
#include "shell/platform.hpp"

namespace velmo {
namespace {

constexpr int ICON_SIZE = 32;
constexpr const char* NO_DISPLAY = "no display: neither WAYLAND_DISPLAY nor DISPLAY is set";
constexpr const char* DISPLAY_REFUSED = "cannot open display ";

std::string display_failure() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset. Past this check at least one of the two has text, so the
    // wayland pointer used below is not null when DISPLAY is missing.
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) return NO_DISPLAY;
    return std::string(DISPLAY_REFUSED) + (display != nullptr && *display != '\0' ? display : wayland);
}

void set_default_icon(std::span<const unsigned char> rgba) {
    // Expects exactly 32 * 32 * 4 = 4096 bytes; with any other size, including an empty span, no
    // default icon is set.
    if (rgba.size() != static_cast<std::size_t>(ICON_SIZE * ICON_SIZE * 4)) return;
    // Copies the pixels, so the icon does not depend on how long the caller's data lives.
    g_autoptr(GBytes) bytes = g_bytes_new(rgba.data(), rgba.size());
    auto icon = desktop::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE, ICON_SIZE,
                                                     ICON_SIZE * 4));
    gtk_window_set_default_icon(icon.get());
}

}  // namespace

Result<std::unique_ptr<PlatformShell>> build_platform_shell(const Config& config, const ShellSettings& settings,
                                                            int argc, char** argv) {
    // Copied before gtk_init_check, which may remove the options it recognises from argc and argv.
    std::vector<std::string> arguments(argv, argv + argc);
    desktop::route_log_lines();
    // The window class that desktops match with the launcher entry.
    g_set_prgname(std::string(config.identifier).c_str());
    g_set_application_name(std::string(config.product_name).c_str());
    // Unlike gtk_init, this returns false when no display opens, which lets the caller receive the
    // reason as a failed Result.
    if (!gtk_init_check(&argc, &argv)) return fail(display_failure());
    set_default_icon(config.window_icon_rgba);
    return std::unique_ptr<PlatformShell>(std::make_unique<webkitgtk::GtkShell>(config, settings, std::move(arguments)));
}

}  // namespace velmo
