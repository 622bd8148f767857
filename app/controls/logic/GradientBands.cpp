/*
 * Splits a two-colour gradient into bands and lists the fills that paint a bar up to a filled
 * extent. The constructor fixes the band count once. BandColour interpolates each channel by band
 * index over that count. Fills walks equal-width bands and stops after the first one whose far
 * edge passes the extent.
 */
#include "app/controls/logic/GradientBands.h"

#include <algorithm>
#include <cstdlib>

GradientBands::GradientBands(COLORREF start, COLORREF end) : m_clrStart(start), m_clrEnd(end) {
    const int dR = GetRValue(end) - GetRValue(start);
    const int dG = GetGValue(end) - GetGValue(start);
    const int dB = GetBValue(end) - GetBValue(start);
    if (dR == 0 && dG == 0 && dB == 0) {
        // Equal colours still need a nonzero divisor: RGB(0,132,255) at both ends gives 255 bands
        // of that one colour, and black gives 255 rather than 0.
        const int largest = std::max({GetRValue(start), GetGValue(start), GetBValue(start)});
        m_nCount = largest == 0 ? 255 : largest;
    } else {
        // One band per step of the widest channel: from (0,0,0) to (10,200,50) gives 200 bands.
        m_nCount = std::max({std::abs(dR), std::abs(dG), std::abs(dB)});
    }
}

COLORREF GradientBands::BandColour(int band) const {
    const float count = static_cast<float>(m_nCount);
    const float i = static_cast<float>(band);
    const auto channel = [&](int from, int to) {
        // Band i is from + i*(to-from)/count, truncated, so the last band stops one step short:
        // from 0 to 200 over 200 bands ends at 199.
        return static_cast<int>(static_cast<float>(from) +
                                i * (static_cast<float>(to - from) / count));
    };
    return RGB(channel(GetRValue(m_clrStart), GetRValue(m_clrEnd)),
               channel(GetGValue(m_clrStart), GetGValue(m_clrEnd)),
               channel(GetBValue(m_clrStart), GetBValue(m_clrEnd)));
}

std::vector<GradientFill> GradientBands::Fills(int length, int extent,
                                               COLORREF background) const {
    // Band widths vary by truncation: length 300 over 255 bands makes bands 1 or 2 pixels wide,
    // and a length below the count makes some bands empty.
    const float size = static_cast<float>(length) / static_cast<float>(m_nCount);
    std::vector<GradientFill> fills;
    for (int i = 0; i < m_nCount; ++i) {
        const int nearEdge = static_cast<int>(static_cast<float>(i) * size);
        const int farEdge = static_cast<int>(static_cast<float>(i + 1) * size);
        fills.push_back({nearEdge, farEdge, BandColour(i), false});
        // The test is strict: with length 300, 255 bands and extent 150, band 127 ends at 150 and
        // goes on; band 128 spans [150,151), then background fills [151,300).
        if (farEdge > extent) {
            fills.push_back({farEdge, length, background, true});
            break;
        }
    }
    return fills;
}
