// Local wall-clock time readable inside a signal handler (stands for GetLocalTime there).
// localtime_r takes the time-zone lock and may allocate, so the UTC offsets are read
// ahead, when the clock is prepared: the one in force and the changes of the next two
// years. A process that runs longer than that keeps the last offset read.
#pragma once

#include <ctime>

namespace platform {

// Broken-down local time: full year, month 1-12, day 1-31, hour, minute, second.
struct LocalTime {
    int wYear = 0;
    int wMonth = 0;
    int wDay = 0;
    int wHour = 0;
    int wMinute = 0;
    int wSecond = 0;
};

class LocalClock {
public:
    // Reads the time zone (TZ, /etc/localtime) and its offsets from `from` on. Not signal-safe.
    void Prepare(std::time_t from);
    // The local time of the UTC instant `utc` (UTC itself before Prepare). Async-signal-safe.
    LocalTime At(std::time_t utc) const;
    // The local time now. Async-signal-safe.
    LocalTime Now() const;

private:
    struct Offset {
        std::time_t from;
        long seconds;  // east of UTC
    };
    static constexpr int kMaxOffsets = 8;
    Offset m_offsets[kMaxOffsets] = {};
    int m_count = 0;
};

}  // namespace platform
