/*
 * Paints a CStaticEx label onto an offscreen PixelSurface and judges the result only by its ink.
 * InkOf scans rows top-down for pixels with nonzero alpha and records their count, the first and
 * last inked rows, the rightmost inked column and whether every inked pixel is pure white. Paint
 * builds a fresh label and surface for each text, so no state carries between checks.
 */
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>

#include "PixelSurface.h"
#include "app/controls/CStaticEx.h"

namespace {

// Fields stay at -1 when nothing is inked, so top and bottom mean something only when pixels is
// above zero.
struct Ink {
    int pixels = 0;
    int top = -1;
    int bottom = -1;
    int right = -1;
    bool allWhite = true;
};

// Scans rows fromY up to but not including endY, and a negative toY means the surface's full
// height; InkOf(surface, 20, 60) covers rows 20 to 59.
Ink InkOf(const PixelSurface& surface, int fromY = 0, int toY = -1) {
    Ink ink;
    const int endY = toY < 0 ? surface.Height() : toY;
    for (int y = fromY; y < endY; ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const Pixel pixel = surface.At(x, y);
            if (pixel.a == 0) {
                continue;
            }
            ++ink.pixels;
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
            ink.right = std::max(ink.right, x);
            // Stays true on a blank surface, so tests pair it with a pixel count.
            ink.allWhite = ink.allWhite && pixel.r == 255 && pixel.g == 255 && pixel.b == 255;
        }
    }
    return ink;
}

// The surface may be larger than the label's box, so any ink beyond the box shows the label drew
// outside it.
Ink Paint(const std::string& text, int surfaceWidth, int surfaceHeight, int boxWidth, int boxHeight) {
    CStaticEx label;
    label.SetWindowText(text);
    PixelSurface surface(surfaceWidth, surfaceHeight);
    label.OnPaint(surface.Context(), boxWidth, boxHeight);
    return InkOf(surface);
}

}  // namespace

TEST(StaticEx, ChineseTextIsDrawnWhiteWithAnInstalledFace) {
    const std::string text = "正在下载...";
    PixelSurface surface(200, 30);
    PangoLayout* layout = pango_cairo_create_layout(surface.Context());
    PangoFontDescription* font = CStaticEx::CreateFont(pango_layout_get_context(layout));
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    // No unknown glyphs means the created font covers every character, so nothing is drawn as
    // placeholder boxes.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    EXPECT_EQ(pango_font_description_get_weight(font), PANGO_WEIGHT_MEDIUM);
    pango_font_description_free(font);
    g_object_unref(layout);

    const Ink ink = Paint(text, 200, 30, 200, 30);
    EXPECT_GT(ink.pixels, 100);
    EXPECT_TRUE(ink.allWhite);
}

TEST(StaticEx, TheCharacterCellIsTwentyPixels) {
    // The second line starts one cell below the first.
    PixelSurface surface(120, 60);
    CStaticEx label;
    label.SetWindowText("正在\n正在");
    label.OnPaint(surface.Context(), 120, 60);
    const Ink first = InkOf(surface, 0, 20);
    const Ink second = InkOf(surface, 20, 60);
    ASSERT_GT(first.pixels, 0);
    ASSERT_GT(second.pixels, 0);
    EXPECT_NEAR(second.top - first.top, 20, 1);
}

TEST(StaticEx, AnEmptyTextDrawsNothing) {
    EXPECT_EQ(Paint("", 100, 30, 100, 30).pixels, 0);
    // A lone "&" is only a mnemonic marker with nothing after it, so it leaves no ink.
    EXPECT_EQ(Paint("&", 100, 30, 100, 30).pixels, 0);
}

TEST(StaticEx, TextIsClippedToItsBox) {
    const Ink wide = Paint("更新失败,请检查网络", 400, 30, 60, 30);
    EXPECT_GT(wide.pixels, 0);
    EXPECT_LT(wide.right, 60);
    // The same text in a 400-wide box reaches column 100, so the limit seen above comes from the
    // 60-wide box.
    EXPECT_GE(Paint("更新失败,请检查网络", 400, 30, 400, 30).right, 100);

    const Ink cut = Paint("正在\n正在", 100, 60, 100, 30);
    // The second line starts near row 20, and the 30-high box cuts it before row 30.
    EXPECT_GT(cut.bottom, 20);
    EXPECT_LT(cut.bottom, 30);
}

TEST(StaticEx, AMnemonicIsNotDrawnButUnderlinesTheNextCharacter) {
    const Ink plain = Paint("H", 40, 30, 40, 30);
    const Ink marked = Paint("&H", 40, 30, 40, 30);
    EXPECT_EQ(marked.top, plain.top);
    EXPECT_GT(marked.bottom, plain.bottom);
    // Ink ending before column 20 shows the "&" takes no width; the lower bottom comes from the
    // underline beneath H.
    EXPECT_LT(marked.right, 20);

    const Ink ampersand = Paint("&&", 40, 30, 40, 30);
    // A doubled ampersand draws one literal ampersand.
    EXPECT_GT(ampersand.pixels, 0);
}
