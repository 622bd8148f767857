/*
 * Loads the embedded images by number and checks each one's pixel format, its size, its
 * see-through and solid points, and that unknown numbers give nothing. Icons come through a
 * separate loader that refuses a number used for a plain image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PixelSurface.h"
#include "app/LayerLayout.h"
#include "app/controls/PngResource.h"

TEST(PngResource, EveryImageLoadsAtItsSize) {
    struct Case {
        int id;
        int width;
        int height;
    };
    // Each number is paired with the size its image must have. The big picture must match the
    // layout's size, and the 78 by 28 images include 144 and 146, which the button tests compare
    // with what a 100 by 100 button draws.
    const std::vector<Case> cases = {
        {134, layer_layout::kWidth, layer_layout::kHeight},
        {144, 78, 28}, {146, 78, 28}, {147, 78, 28}, {148, 78, 28}, {141, 78, 28}, {143, 78, 28},
        {149, 33, 32}, {150, 33, 32}, {133, 33, 32}, {151, 33, 32},
    };
    for (const Case& c : cases) {
        const PngImage image = LoadPngFromResource(c.id);
        ASSERT_TRUE(image) << c.id;
        EXPECT_EQ(cairo_image_surface_get_format(image.get()), CAIRO_FORMAT_ARGB32) << c.id;
        EXPECT_EQ(cairo_image_surface_get_width(image.get()), c.width) << c.id;
        EXPECT_EQ(cairo_image_surface_get_height(image.get()), c.height) << c.id;
    }
}

TEST(PngResource, ThePictureIsSeeThroughOutsideItsFrame) {
    const PngImage picture = LoadPngFromResource(134);
    ASSERT_TRUE(picture);
    // PixelSurface::Read checks no bounds, so these points are only valid because the first test
    // holds the picture to the layout's size.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1279, 0}, {0, 724}, {1279, 724}}) {
        EXPECT_EQ(PixelSurface::Read(picture.get(), x, y).a, 0) << x << "," << y;
    }
    for (auto [x, y] : std::vector<std::pair<int, int>>{{640, 0}, {0, 360}, {400, 300}, {1000, 350}}) {
        EXPECT_EQ(PixelSurface::Read(picture.get(), x, y).a, 255) << x << "," << y;
    }
}

TEST(PngResource, UnknownIdsGiveNothing) {
    // This mixes numbers near the known ones (132 is the icon, 135 follows the picture) with the
    // edges 0, 65535 and -1.
    for (int id : {0, 132, 135, 65535, -1}) {
        EXPECT_FALSE(LoadPngFromResource(id)) << id;
    }
}

TEST(PngResource, TheIconIsASquareWithAlpha) {
    const PixbufPtr icon = LoadIconFromResource(132);
    ASSERT_TRUE(icon);
    EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), gdk_pixbuf_get_height(icon.get()));
    EXPECT_GE(gdk_pixbuf_get_width(icon.get()), 128);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon.get()));
    // 134 loads as a plain image, yet the icon loader gives nothing for it.
    EXPECT_FALSE(LoadIconFromResource(134));
}
