#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "desktop/tray_pixmap.hpp"

namespace velmo::desktop {
namespace {

std::vector<std::uint8_t> filled(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {r, g, b, a});
    return rgba;
}

const std::uint8_t* pixel(const std::vector<std::uint8_t>& rgba, int side, int x, int y) {
    return &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
}

// The mark is a solid red dot in the top right corner, at every size a tray may be given,
// over an opaque icon as over a transparent one; the rest of the icon is left alone.
TEST(MentionMark, IsARedDotInTheTopRightCornerOnly) {
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        for (const auto& icon : {filled(side, 20, 60, 200, 255), filled(side, 0, 0, 0, 0)}) {
            SCOPED_TRACE(testing::Message() << "side " << side << ", alpha " << int(icon[3]));
            const auto marked = with_mention_mark(icon, side);
            ASSERT_EQ(marked.size(), icon.size());
            const int corner = (side * 3 + 4) / 5;  // three fifths of the side, rounded up
            int changed_elsewhere = 0;
            int red = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const auto* before = pixel(icon, side, x, y);
                    const auto* after = pixel(marked, side, x, y);
                    const bool changed = !std::equal(before, before + 4, after);
                    if (changed && (x < side - corner || y >= corner)) ++changed_elsewhere;
                    if (after[0] > 200 && after[1] < 80 && after[2] < 80 && after[3] == 255) ++red;
                }
            }
            EXPECT_EQ(changed_elsewhere, 0);
            // At least a dot a tenth of the side across.
            EXPECT_GE(red, side * side / 100);
        }
    }
}

TEST(MentionMark, LeavesPixelsThatDoNotFillTheSquareAlone) {
    const auto short_of_square = filled(8, 1, 2, 3, 4);
    EXPECT_EQ(with_mention_mark(short_of_square, 9), short_of_square);
    EXPECT_EQ(with_mention_mark({}, 0), std::vector<std::uint8_t>{});
}

TEST(TrayPixmapTest, PixelsTravelAsArgbInNetworkOrder) {
    const std::vector<std::uint8_t> rgba{0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
    // The trailing byte that makes no whole pixel is dropped.
    EXPECT_EQ(argb32_network_order(rgba),
              (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc}));
}

TEST(TrayPixmapTest, OnePictureOnlyWhenThePixelsFillTheSquare) {
    const std::vector<std::uint8_t> two_by_two(2 * 2 * 4, 0x7f);
    const struct {
        int side;
        std::size_t bytes;
        std::size_t pictures;
    } cases[] = {{2, two_by_two.size(), 1}, {3, two_by_two.size(), 0}, {0, 0, 0}, {2, 15, 0}};
    for (const auto& c : cases) {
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
}  // namespace velmo::desktop
