/*
 * Compares platform::LocalClock, prepared from a start time, with the C library's localtime_r
 * across several TZ rules, at the seconds around offset changes, and for the current time.
 * PreparedIn sets TZ and calls tzset before Prepare, so both the clock and the reference work from
 * the same zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fmt/format.h>
#include <string>

#include "platform/LocalClock.h"

namespace {

constexpr std::time_t kJanuary2024 = 1704844800;  // 2024-01-10 00:00:00 UTC

std::string Show(const platform::LocalTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::string ShowLocaltime(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    // std::tm counts years from 1900 and months from 0; the braces fill year, month, day, hour,
    // minute and second in the order Show prints them.
    return Show({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

std::time_t RealtimeSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

platform::LocalClock PreparedIn(const char* zone, std::time_t from) {
    ::setenv("TZ", zone, 1);
    // localtime_r need not read TZ again once the process has read it.
    ::tzset();
    platform::LocalClock clock;
    clock.Prepare(from);
    return clock;
}

}  // namespace

TEST(LocalClock, AgreesWithLocaltimeForTwoYears) {
    // The zones cover no offset, European and US daylight rules, a fixed half-hour offset, a
    // southern rule whose summer spans the new year, and a negative fixed offset.
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                           "<+0530>-5:30", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<-03>3"};
    for (const char* zone : zones) {
        const auto clock = PreparedIn(zone, kJanuary2024);
        // Two years in steps of 3607 seconds, an hour plus 7 s, so samples keep shifting through
        // the minutes and seconds instead of landing on the same one.
        for (std::time_t t = kJanuary2024; t < kJanuary2024 + 2 * 365 * 86400; t += 3607) {
            ASSERT_EQ(Show(clock.At(t)), ShowLocaltime(t)) << zone << " at " << t;
        }
    }
}

TEST(LocalClock, ChangesOffsetOnTheSecond) {
    const auto clock = PreparedIn("CET-1CEST,M3.5.0,M10.5.0/3", kJanuary2024);
    const struct {
        std::time_t utc;
        const char* local;
    } cases[] = {
        {1711846799, "2024-03-31 01:59:59"}, {1711846800, "2024-03-31 03:00:00"},
        {1729990799, "2024-10-27 02:59:59"}, {1729990800, "2024-10-27 02:00:00"},
        {1735689599, "2025-01-01 00:59:59"}, {1735686000, "2025-01-01 00:00:00"},
    };
    // Pairs on each side of the spring gap, where 02:00 to 02:59 never happens, and the autumn
    // repeat back to 02:00; the last two are still 2024 in UTC but already 2025 locally.
    for (const auto& c : cases) {
        EXPECT_EQ(Show(clock.At(c.utc)), c.local) << c.utc;
    }
}

TEST(LocalClock, NowIsTheLocalTimeNow) {
    const auto clock = PreparedIn("EST5EDT,M3.2.0,M11.1.0", std::time(nullptr));
    // From the clock Now() reads: time() may read a coarser one, a tick behind it.
    const std::time_t before = RealtimeSeconds();
    const std::string now = Show(clock.Now());
    const std::time_t after = RealtimeSeconds();
    // Now() must match one of the two seconds read around it; they differ only if the second
    // rolled over during the call.
    EXPECT_TRUE(now == ShowLocaltime(before) || now == ShowLocaltime(after)) << now;
}
