/*
 * Turns straight RGBA pixels into the pixmap list a tray host reads, and draws the red mention dot
 * on a copy of the icon. with_mention_mark prepares the marked copy in RGBA; icon_pixmaps reorders
 * the bytes and packs them. Both first check that the buffer matches a square of the given side.
 */
#include "desktop/tray_pixmap.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmo::desktop {
namespace {

using Colour = std::array<double, 3>;

constexpr Colour MARK_COLOUR{0.86, 0.16, 0.16};
constexpr Colour MARK_RING_COLOUR{1.0, 1.0, 1.0};
// Of the picture's side: the dot's radius, and the light ring that sets it off from the icon.
constexpr double MARK_RADIUS = 0.2;
constexpr double MARK_RING = 0.06;

bool fills_square(std::span<const std::uint8_t> rgba, int side) {
    // A side of 32 needs 4096 bytes. Widening before multiplying keeps a large side from
    // overflowing int.
    return side > 0 && rgba.size() == static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4;
}

// Puts colour over the pixel with the given coverage, on straight alpha.
void paint_over(std::uint8_t* pixel, const Colour& colour, double coverage) {
    // Besides saving work, this keeps alpha above zero for the division below, even over a fully
    // transparent pixel.
    if (coverage <= 0) return;
    const double below = pixel[3] / 255.0;
    // Half coverage over an opaque pixel stays opaque: 0.5 + 1 * 0.5 = 1. Over a transparent one
    // it gives alpha 0.5 and the pure mark colour.
    const double alpha = coverage + below * (1 - coverage);
    for (int channel = 0; channel < 3; ++channel) {
        const double mixed = (colour[channel] * coverage + pixel[channel] / 255.0 * below * (1 - coverage)) / alpha;
        pixel[channel] = static_cast<std::uint8_t>(std::lround(mixed * 255));
    }
    pixel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
}

}  // namespace

std::vector<std::uint8_t> argb32_network_order(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> argb;
    argb.reserve(rgba.size());
    // Each RGBA pixel becomes A, R, G, B; an incomplete pixel at the end is dropped.
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        argb.push_back(rgba[i + 3]);
        argb.push_back(rgba[i]);
        argb.push_back(rgba[i + 1]);
        argb.push_back(rgba[i + 2]);
    }
    return argb;
}

std::vector<std::uint8_t> with_mention_mark(std::span<const std::uint8_t> rgba, int side) {
    std::vector<std::uint8_t> marked(rgba.begin(), rgba.end());
    if (!fills_square(rgba, side)) return marked;
    const double radius = side * MARK_RADIUS;
    // At least one pixel wide, so the ring survives on small icons. For a side of 32 the radius is
    // 6.4 and the ring 1.92, which puts the centre at (23.68, 8.32), touching the top and right
    // edges.
    const double ring = std::max(1.0, side * MARK_RING);
    const double centre_x = side - radius - ring;
    const double centre_y = radius + ring;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double distance = std::hypot(x + 0.5 - centre_x, y + 0.5 - centre_y);
            std::uint8_t* pixel = &marked[(static_cast<std::size_t>(y) * side + x) * 4];
            // The ring is painted as a full disc and the dot over it, so this order matters.
            // Coverage falls from 1 to 0 across one pixel at the rim, which smooths the edge.
            paint_over(pixel, MARK_RING_COLOUR, std::clamp(radius + ring + 0.5 - distance, 0.0, 1.0));
            paint_over(pixel, MARK_COLOUR, std::clamp(radius + 0.5 - distance, 0.0, 1.0));
        }
    }
    return marked;
}

GVariant* icon_pixmaps(std::span<const std::uint8_t> rgba, int side) {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (fills_square(rgba, side)) {
        const auto argb = argb32_network_order(rgba);
        // The bytes are copied into the variant, so argb may go out of scope. A mismatched buffer
        // skips this and yields an empty array.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", side, side, bytes);
    }
    return g_variant_builder_end(&pixmaps);
}

}  // namespace velmo::desktop
