// The name of a crash dump: "<prefix>_YYYY_MM_DD_hh_mm_ss.dmp" of the local time, the year
// with at least four digits and every other part with two, zero-padded.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/LocalClock.h"

// Writes the terminated name into `out`. Async-signal-safe; false when it does not fit.
bool FormatDumpFileName(char* out, std::size_t capacity, std::string_view prefix, const platform::LocalTime& time);
