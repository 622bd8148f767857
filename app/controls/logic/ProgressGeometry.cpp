/*
 * Float arithmetic for the bar's range test, filled width and percent label.
 */
#include "app/controls/logic/ProgressGeometry.h"

#include <fmt/format.h>

bool IsProgressOutOfRange(int pos, int lower, int upper) { return pos <= lower || pos > upper; }

int ProgressFilledExtent(int pos, int upper, int length) {
    // Example: pos 50, upper 100, length 1154 gives 577.
    return static_cast<int>(static_cast<float>(pos) / static_cast<float>(upper) *
                            static_cast<float>(length));
}

std::string ProgressPercentText(int pos, int lower, int upper) {
    const float percent = 100.0f * static_cast<float>(pos - lower) / static_cast<float>(upper - lower);
    // The width of 3 pads small values: 5 gives "  5 %".
    return fmt::format("{:3.0f} %", percent);
}
