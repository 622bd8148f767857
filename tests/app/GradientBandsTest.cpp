#include <gtest/gtest.h>

#include <vector>

#include "app/controls/logic/GradientBands.h"

TEST(GradientBands, CountsOneBandPerStepOfTheLargestChannelChange) {
    struct Case {
        COLORREF start;
        COLORREF end;
        int count;
    };
    const std::vector<Case> cases = {
        {RGB(255, 0, 0), RGB(0, 0, 255), 255},
        {RGB(0, 0, 0), RGB(0, 100, 50), 100},
        {RGB(200, 10, 0), RGB(100, 40, 0), 100},
        {RGB(0, 132, 255), RGB(0, 132, 255), 255},
        {RGB(10, 20, 30), RGB(10, 20, 30), 30},
        {RGB(0, 0, 0), RGB(0, 0, 0), 255},
        {RGB(0, 0, 1), RGB(0, 0, 1), 1},
        {RGB(5, 5, 5), RGB(6, 5, 5), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GradientBands(c.start, c.end).Count(), c.count)
            << std::hex << c.start << " to " << c.end;
    }
}

TEST(GradientBands, ColoursRunFromTheStartToJustShortOfTheEnd) {
    const GradientBands bands(RGB(255, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(bands.BandColour(0), RGB(255, 0, 0));
    EXPECT_EQ(bands.BandColour(128), RGB(127, 0, 128));
    EXPECT_EQ(bands.BandColour(254), RGB(1, 0, 254));

    // A step that is no whole number truncates each band's channel.
    const GradientBands thirds(RGB(0, 0, 0), RGB(0, 0, 3));
    EXPECT_EQ(thirds.Count(), 3);
    EXPECT_EQ(thirds.BandColour(1), RGB(0, 0, 1));
    const GradientBands uneven(RGB(0, 0, 0), RGB(0, 2, 3));
    EXPECT_EQ(uneven.BandColour(1), RGB(0, 0, 1));
    EXPECT_EQ(uneven.BandColour(2), RGB(0, 1, 2));
}

TEST(GradientBands, EqualColoursGiveOneColour) {
    const GradientBands bands(RGB(0, 132, 255), RGB(0, 132, 255));
    for (int i : {0, 100, 254}) {
        EXPECT_EQ(bands.BandColour(i), RGB(0, 132, 255));
    }
}

TEST(GradientBands, FillsStopAtTheFirstBandEdgePastTheExtent) {
    const COLORREF background = RGB(9, 9, 9);
    const std::vector<GradientFill> fills =
        GradientBands(RGB(255, 0, 0), RGB(0, 0, 255)).Fills(300, 150, background);

    // 255 bands of about 1.18 pixels: band 127 ends at 150, not past it; band 128 does.
    ASSERT_EQ(fills.size(), 130u);
    EXPECT_EQ(fills[0].from, 0);
    EXPECT_EQ(fills[0].to, 1);
    EXPECT_EQ(fills[127].to, 150);
    EXPECT_EQ(fills[128].from, 150);
    EXPECT_EQ(fills[128].to, 151);
    EXPECT_EQ(fills[128].colour, RGB(127, 0, 128));
    EXPECT_FALSE(fills[128].background);
    EXPECT_EQ(fills[129].from, 151);
    EXPECT_EQ(fills[129].to, 300);
    EXPECT_EQ(fills[129].colour, background);
    EXPECT_TRUE(fills[129].background);
    for (std::size_t i = 1; i < 129; ++i) {
        EXPECT_EQ(fills[i].from, fills[i - 1].to) << i;
    }
}

TEST(GradientBands, AFullBarHasNoBackgroundPart) {
    const std::vector<GradientFill> fills =
        GradientBands(RGB(255, 0, 0), RGB(0, 0, 255)).Fills(300, 300, RGB(9, 9, 9));
    ASSERT_EQ(fills.size(), 255u);
    EXPECT_EQ(fills.back().to, 300);
    EXPECT_FALSE(fills.back().background);
}

TEST(GradientBands, ABarShorterThanItsBandsHasEmptyBands) {
    const std::vector<GradientFill> fills =
        GradientBands(RGB(255, 0, 0), RGB(0, 0, 255)).Fills(100, 100, RGB(9, 9, 9));
    ASSERT_EQ(fills.size(), 255u);
    int covered = 0;
    for (const GradientFill& fill : fills) {
        covered += fill.to - fill.from;
    }
    EXPECT_EQ(covered, fills.back().to);
    EXPECT_GE(fills.back().to, 99);
}
