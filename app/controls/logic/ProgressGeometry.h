// The gradient progress bar's position arithmetic, in single precision as it paints.
#pragma once

#include <string>

// A position at or below the lower bound, or above the upper one, shows the grey field.
bool IsProgressOutOfRange(int pos, int lower, int upper);

// pos / upper of `length`, truncated; the lower bound is not subtracted. upper > 0.
int ProgressFilledExtent(int pos, int upper, int length);

// "%3.0f %%" of the share of the range that pos has reached, e.g. " 50 %".
std::string ProgressPercentText(int pos, int lower, int upper);
