/*
 * Icon pixels in RGBA order become the a(iiay) list of pixmaps; the tests check the byte order
 * first and then which sizes give a picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gtk/tray_pixmap.hpp"

namespace velmo::gtk {
namespace {

// Alpha moves from the end of each pixel to its front: 11 22 33 44 becomes 44 11 22 33.
TEST(TrayPixmapTest, PixelsTravelAsArgbInNetworkOrder) {
    const std::vector<std::uint8_t> rgba{0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
    // The trailing byte that makes no whole pixel is dropped.
    EXPECT_EQ(argb32_network_order(rgba),
              (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc}));
}

TEST(TrayPixmapTest, OnePictureOnlyWhenThePixelsFillTheSquare) {
    const std::vector<std::uint8_t> two_by_two(2 * 2 * 4, 0x7f);
    // A square of side n needs n * n * 4 bytes: side 2 needs 16, so 15 gives no picture, and side
    // 3 needs 36. Side 0 matches 0 bytes exactly, yet gives none either.
    const struct {
        int side;
        std::size_t bytes;
        std::size_t pictures;
    } cases[] = {{2, two_by_two.size(), 1}, {3, two_by_two.size(), 0}, {0, 0, 0}, {2, 15, 0}};
    for (const auto& c : cases) {
        // Sinking turns a floating reference into an owned one, which g_autoptr then drops.
        g_autoptr(GVariant) pixmaps = g_variant_ref_sink(icon_pixmaps(std::span(two_by_two).first(c.bytes), c.side));
        ASSERT_TRUE(g_variant_is_of_type(pixmaps, G_VARIANT_TYPE("a(iiay)")));
        EXPECT_EQ(g_variant_n_children(pixmaps), c.pictures) << c.side << " " << c.bytes;
        if (c.pictures == 1) {
            gint width = 0;
            gint height = 0;
            g_autoptr(GVariant) bytes = nullptr;
            g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
            EXPECT_EQ(width, 2);
            EXPECT_EQ(height, 2);
            EXPECT_EQ(g_variant_n_children(bytes), two_by_two.size());
        }
    }
}

}  // namespace
}  // namespace velmo::gtk
