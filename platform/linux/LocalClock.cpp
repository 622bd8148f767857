/*
 * Turns UTC seconds into local calendar time from a table of UTC offsets that Prepare fills
 * beforehand, so At makes no time-zone call. Prepare records the offset at its start time and each
 * change in about two years after it. At picks the last entry at or before the given time and
 * converts with integer arithmetic only.
 */
#include "platform/LocalClock.h"

#include <time.h>

namespace platform {

namespace {
constexpr std::time_t kDay = 24 * 60 * 60;
constexpr std::time_t kLookAhead = 2 * 366 * kDay;

long OffsetAt(std::time_t t) {
    std::tm local{};
    return ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day) {
    // Moves day 0 to a 1 March so that a leap day falls at the end of the year. Eras are 400-year
    // blocks of 146097 days, and months count from March, hence the +3/-9 and the year bump for
    // January and February. E.g. days 0: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // monthIndex 10, giving 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}
}  // namespace

// Nothing is filled past kMaxOffsets entries. Changes later than that, or later than kLookAhead,
// keep the last offset recorded.
void LocalClock::Prepare(std::time_t from) {
    ::tzset();
    m_offsets[0] = {from, OffsetAt(from)};
    m_count = 1;
    // Offsets change at most a few times a year: step by days, then narrow down to the second.
    for (std::time_t day = from + kDay; day <= from + kLookAhead && m_count < kMaxOffsets; day += kDay) {
        const long offset = OffsetAt(day);
        if (offset == m_offsets[m_count - 1].seconds) {
            continue;
        }
        // The change lies in (day - kDay, day]. The bisection keeps before on the old offset and
        // after on the new one, so after ends on the first second of the new offset. This takes
        // about 17 halvings of 86400 seconds.
        std::time_t before = day - kDay;
        std::time_t after = day;
        while (after - before > 1) {
            const std::time_t middle = before + (after - before) / 2;
            (OffsetAt(middle) == offset ? after : before) = middle;
        }
        m_offsets[m_count++] = {after, offset};
    }
}

LocalTime LocalClock::At(std::time_t utc) const {
    // Times before the first entry still use its offset.
    long offset = m_count > 0 ? m_offsets[0].seconds : 0;
    for (int i = 1; i < m_count && m_offsets[i].from <= utc; ++i) {
        offset = m_offsets[i].seconds;
    }
    const long long local = static_cast<long long>(utc) + offset;
    long long days = local / kDay;
    // C++ division truncates toward zero, so a negative local time is moved into the previous day.
    // E.g. -1 gives days -1 and seconds 86399.
    long long seconds = local % kDay;
    if (seconds < 0) {
        seconds += kDay;
        --days;
    }
    LocalTime time;
    CivilFromDays(days, time.wYear, time.wMonth, time.wDay);
    time.wHour = static_cast<int>(seconds / 3600);
    time.wMinute = static_cast<int>(seconds / 60 % 60);
    time.wSecond = static_cast<int>(seconds % 60);
    return time;
}

LocalTime LocalClock::Now() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return At(now.tv_sec);
}

}  // namespace platform
