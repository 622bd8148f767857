// The median of a benchmark's rounds: the middle value, or the mean of the two middle
// values of an even count.
#pragma once

#include <vector>

// -1 for no values.
double Median(std::vector<double> values);
