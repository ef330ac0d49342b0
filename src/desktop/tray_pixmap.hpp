#pragma once

// The tray picture in the form the tray protocol carries it.

#include <cstdint>
#include <span>
#include <vector>

#include <glib.h>

namespace velmo::desktop {

// Straight RGBA rows to ARGB32 words in network byte order (A, R, G, B per pixel).
std::vector<std::uint8_t> argb32_network_order(std::span<const std::uint8_t> rgba);

// The square picture with a dot in its top right corner, the mark of unread mentions;
// pixels that do not fill the square are returned unchanged.
std::vector<std::uint8_t> with_mention_mark(std::span<const std::uint8_t> rgba, int side);

// An a(iiay) value with one square picture of the given side, or with none when the
// pixels do not fill exactly that square. Floating.
GVariant* icon_pixmaps(std::span<const std::uint8_t> rgba, int side);

}  // namespace velmo::desktop
