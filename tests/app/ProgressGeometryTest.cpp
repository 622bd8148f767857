#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/logic/ProgressGeometry.h"

TEST(ProgressGeometry, ThePositionIsOutOfRangeAtOrBelowTheLowerBoundAndAboveTheUpper) {
    struct Case {
        int pos, lower, upper;
        bool out;
    };
    const std::vector<Case> cases = {
        {0, 0, 100, true},   {1, 0, 100, false},  {100, 0, 100, false}, {101, 0, 100, true},
        {-5, 0, 100, true},  {20, 20, 120, true}, {21, 20, 120, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProgressOutOfRange(c.pos, c.lower, c.upper), c.out)
            << c.pos << " in " << c.lower << ".." << c.upper;
    }
}

TEST(ProgressGeometry, TheExtentIgnoresTheLowerBoundAndTruncates) {
    EXPECT_EQ(ProgressFilledExtent(50, 100, 300), 150);
    EXPECT_EQ(ProgressFilledExtent(100, 100, 300), 300);
    EXPECT_EQ(ProgressFilledExtent(70, 120, 300), 175);
    EXPECT_EQ(ProgressFilledExtent(1, 3, 100), 33);
    EXPECT_EQ(ProgressFilledExtent(2, 3, 100), 66);
}

TEST(ProgressGeometry, PercentTextIsTheShareOfTheRangePaddedToThreeDigits) {
    struct Case {
        int pos, lower, upper;
        std::string text;
    };
    const std::vector<Case> cases = {
        {25, 0, 100, " 25 %"}, {70, 20, 120, " 50 %"}, {100, 0, 100, "100 %"},
        {5, 0, 100, "  5 %"},  {2, 0, 3, " 67 %"},     {1, 0, 8, " 12 %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressPercentText(c.pos, c.lower, c.upper), c.text)
            << c.pos << " in " << c.lower << ".." << c.upper;
    }
}
