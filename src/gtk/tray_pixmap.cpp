/*
 * Reorders RGBA pixels to ARGB and packs them into a D-Bus array holding one square icon, or none
 * when the size does not fit.
 */
#include "gtk/tray_pixmap.hpp"

namespace velmo::gtk {

std::vector<std::uint8_t> argb32_network_order(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> argb;
    argb.reserve(rgba.size());
    // Bytes 10 20 30 40 become 40 10 20 30; an incomplete last pixel is left out.
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        argb.push_back(rgba[i + 3]);
        argb.push_back(rgba[i]);
        argb.push_back(rgba[i + 1]);
        argb.push_back(rgba[i + 2]);
    }
    return argb;
}

GVariant* icon_pixmaps(std::span<const std::uint8_t> rgba, int side) {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    // A side of 22 needs exactly 22 * 22 * 4 = 1936 bytes.
    if (side > 0 && rgba.size() == static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4) {
        const auto argb = argb32_network_order(rgba);
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", side, side, bytes);
    }
    return g_variant_builder_end(&pixmaps);
}

}  // namespace velmo::gtk
