// The colour bands of the gradient progress bar, in single precision as the bar has
// always painted them: up to 255 bands from the start colour toward (never reaching)
// the end colour, filled until the first band edge past the filled extent.
#pragma once

#include <vector>

#include "app/controls/logic/ColorRef.h"

// One fill along the bar, from `from` up to (not including) `to`.
struct GradientFill {
    int from = 0;
    int to = 0;
    COLORREF colour = 0;
    bool background = false;
};

class GradientBands {
public:
    GradientBands(COLORREF start, COLORREF end);

    // 1 to 255: the largest channel difference; for equal colours the largest channel,
    // or 255 when both are black.
    int Count() const { return m_nCount; }
    COLORREF BandColour(int band) const;

    // The fills of a bar `length` pixels long whose filled extent is `extent`: every
    // band up to the first whose far edge passes the extent, then the background from
    // that edge to `length`. No background when no band passes the extent.
    std::vector<GradientFill> Fills(int length, int extent, COLORREF background) const;

private:
    COLORREF m_clrStart;
    COLORREF m_clrEnd;
    int m_nCount;
};
