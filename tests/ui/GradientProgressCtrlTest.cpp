/*
 * Paints CGradientProgressCtrl into an in-memory PixelSurface and reads its pixels back, mostly
 * column by column. The tests check the red-to-blue bands up to the first band edge past the
 * position, the background colour beyond that, and the grey field for positions 0, -3 and 101.
 * They also check the centred percent text, that colour changes wait for the next paint, and how
 * the position is clamped. A last test checks that CMYMemDC hands its drawing to the target only
 * on destruction.
 */
#include <gtest/gtest.h>

#include "PixelSurface.h"
#include "app/controls/CGradientProgressCtrl.h"
#include "app/controls/CMYMemDC.h"

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kGrey{105, 105, 105, 255};
const Pixel kBackground{20, 30, 40, 255};

// A red-to-blue bar over the range 0 to 100 with a dark background colour.
void Configure(CGradientProgressCtrl& bar, int pos) {
    bar.SetRange(0, 100);
    bar.SetStartColor(RGB(255, 0, 0));
    bar.SetEndColor(RGB(0, 0, 255));
    bar.SetBkColor(RGB(20, 30, 40));
    bar.SetPos(pos);
}

// True when every row of column x has exactly that colour; in a horizontal bar each band is
// uniform from top to bottom.
bool ColumnIs(const PixelSurface& surface, int x, const Pixel& colour) {
    for (int y = 0; y < surface.Height(); ++y) {
        if (!(surface.At(x, y) == colour)) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(GradientProgressCtrl, HalfWayPaintsBandsToTheFirstEdgePastTheMiddle) {
    CGradientProgressCtrl bar;
    Configure(bar, 50);
    PixelSurface surface(300, 12);
    bar.OnPaint(surface.Context(), 300, 12);

    EXPECT_TRUE(ColumnIs(surface, 0, kRed));
    // Band 128 covers column 150 and is the first to pass the extent of 150.
    EXPECT_TRUE(ColumnIs(surface, 150, (Pixel{127, 0, 128, 255})));
    // The fill stops at that band, so columns past 150 show the background colour.
    for (int x : {151, 200, 299}) {
        EXPECT_TRUE(ColumnIs(surface, x, kBackground)) << x;
    }
    // The bands darken the red step by step across the filled part.
    int previousRed = 256;
    for (int x = 0; x <= 150; x += 10) {
        const Pixel pixel = surface.At(x, 5);
        EXPECT_LT(pixel.r, previousRed) << x;
        // Red and blue sum to 255 in every band, for example 127 + 128 at column 150, so the bands
        // step along the line from the start colour to the end colour.
        EXPECT_EQ(pixel.r + pixel.b, 255) << x;
        previousRed = pixel.r;
    }
}

TEST(GradientProgressCtrl, AFullBarHasNoBackgroundPart) {
    CGradientProgressCtrl bar;
    Configure(bar, 100);
    PixelSurface surface(300, 12);
    bar.OnPaint(surface.Context(), 300, 12);
    // At position 100 the last column holds the final band, one step short of pure blue, and no
    // background is left.
    EXPECT_TRUE(ColumnIs(surface, 299, (Pixel{1, 0, 254, 255})));
    for (int x = 0; x < 300; ++x) {
        ASSERT_FALSE(surface.At(x, 6) == kBackground) << x;
    }
}

TEST(GradientProgressCtrl, APositionOutOfRangeShowsTheGreyField) {
    // 0 is the range's low end, while -3 and 101 lie outside it; each is expected to paint only
    // the grey field.
    for (int pos : {0, -3, 101}) {
        CGradientProgressCtrl bar;
        Configure(bar, pos);
        PixelSurface surface(120, 8);
        bar.OnPaint(surface.Context(), 120, 8);
        for (int x : {0, 60, 119}) {
            EXPECT_TRUE(ColumnIs(surface, x, kGrey)) << pos << " at " << x;
        }
    }
}

TEST(GradientProgressCtrl, EqualColoursPaintOneColour) {
    CGradientProgressCtrl bar;
    Configure(bar, 100);
    bar.SetStartColor(RGB(0, 132, 255));
    bar.SetEndColor(RGB(0, 132, 255));
    PixelSurface surface(300, 6);
    // With equal start and end colours every band gets the same colour, so all 300 columns match
    // it.
    bar.OnPaint(surface.Context(), 300, 6);
    for (int x = 0; x < 300; ++x) {
        ASSERT_TRUE(ColumnIs(surface, x, (Pixel{0, 132, 255, 255}))) << x;
    }
}

TEST(GradientProgressCtrl, AVerticalBarFillsFromTheTop) {
    CGradientProgressCtrl bar;
    Configure(bar, 50);
    PixelSurface surface(10, 300);
    // DrawGradient is called directly with extent 150 of 300 and vertical set, so the bands run
    // downward from the top: row 150 holds the same band colour that the horizontal test finds at
    // column 150.
    bar.DrawGradient(surface.Context(), 10, 300, 150, true);
    EXPECT_EQ(surface.At(5, 0), kRed);
    EXPECT_EQ(surface.At(9, 150), (Pixel{127, 0, 128, 255}));
    EXPECT_EQ(surface.At(0, 151), kBackground);
    EXPECT_EQ(surface.At(9, 299), kBackground);
}

TEST(GradientProgressCtrl, PercentTextIsDrawnCentredOverTheBar) {
    CGradientProgressCtrl bar;
    Configure(bar, 25);
    bar.ShowPercent(true);
    PixelSurface surface(200, 24);
    bar.OnPaint(surface.Context(), 200, 24);

    int left = 200;
    int right = -1;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Pixel pixel = surface.At(x, y);
            // Text pixels are picked as near-white ones; the red-to-blue bands (green 0) and the
            // dark background never have all three channels above 200.
            if (pixel.r > 200 && pixel.g > 200 && pixel.b > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, 0) << "no white text";
    // The middle of the text's horizontal extent must lie within 12 pixels of the bar's centre at
    // x = 100.
    EXPECT_NEAR((left + right) / 2.0, 100.0, 12.0);
    // The text does not reach the right edge, which stays background at 25 percent.
    EXPECT_TRUE(ColumnIs(surface, 199, kBackground));
}

TEST(GradientProgressCtrl, ColourChangesShowOnlyAtTheNextPaint) {
    CGradientProgressCtrl bar;
    Configure(bar, 100);
    PixelSurface surface(300, 4);
    bar.OnPaint(surface.Context(), 300, 4);
    bar.SetStartColor(RGB(0, 255, 0));
    // The new start colour is only stored; the surface keeps the red from the last paint until
    // OnPaint runs again.
    EXPECT_EQ(surface.At(0, 0), kRed);
    bar.OnPaint(surface.Context(), 300, 4);
    EXPECT_EQ(surface.At(0, 0), (Pixel{0, 255, 0, 255}));
}

TEST(GradientProgressCtrl, ThePositionReadBackStaysWithinTheRange) {
    CGradientProgressCtrl bar;
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(37);
    EXPECT_EQ(bar.GetPos(), 37);
    bar.SetPos(140);
    // A position above the range reads back as the upper end, 100.
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetRange(20, 120);
    // A new range moves the position read back to its low end, 20, although 100 lies inside 20 to
    // 120.
    EXPECT_EQ(bar.GetPos(), 20);
}

TEST(CMYMemDC, TheTargetReceivesTheDrawingOnlyWhenItIsDestroyed) {
    PixelSurface surface(20, 20);
    {
        CMYMemDC memDC(surface.Context());
        cairo_set_source_rgb(memDC.Get(), 0, 1, 0);
        cairo_paint(memDC.Get());
        // While memDC lives the target is untouched and still fully transparent.
        EXPECT_EQ(surface.At(10, 10).a, 0);
    }
    // Leaving the scope destroys memDC, which copies the green paint onto the surface.
    EXPECT_EQ(surface.At(10, 10), (Pixel{0, 255, 0, 255}));
}
