/*
 * Tests FormatDumpFileName, which writes the prefix as given, then an underscore-joined timestamp
 * padded to at least four digits for the year and two for every other part, then ".dmp", into a
 * caller's buffer. It refuses with false when the name and its terminator do not fit.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/DumpFileName.h"

namespace {

std::string Format(std::string_view prefix, const platform::LocalTime& time, std::size_t capacity = 512) {
    // The buffer is filled with 'x' so that a name left without a terminator would show trailing
    // x's instead of passing; c_str() then copies only up to the first NUL.
    std::string out(capacity, 'x');
    return FormatDumpFileName(out.data(), capacity, prefix, time) ? std::string(out.c_str()) : "<does not fit>";
}

}  // namespace

TEST(DumpFileName, EveryPartIsZeroPadded) {
    const struct {
        platform::LocalTime time;
        const char* expected;
    } cases[] = {
        {{2025, 1, 1, 0, 0, 0}, "/games/vk-pelisand/Velkar_2025_01_01_00_00_00.dmp"},
        {{2024, 3, 5, 9, 7, 2}, "/games/vk-pelisand/Velkar_2024_03_05_09_07_02.dmp"},
        {{2024, 12, 31, 23, 59, 59}, "/games/vk-pelisand/Velkar_2024_12_31_23_59_59.dmp"},
        {{987, 10, 10, 10, 10, 10}, "/games/vk-pelisand/Velkar_0987_10_10_10_10_10.dmp"},
        {{12345, 6, 7, 8, 9, 10}, "/games/vk-pelisand/Velkar_12345_06_07_08_09_10.dmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format("/games/vk-pelisand/Velkar", c.time), c.expected);
    }
}

TEST(DumpFileName, KeepsThePrefixAsItIs) {
    EXPECT_EQ(Format("/home/玩家/游戏 %s {}/Velkar", {2024, 3, 5, 9, 7, 2}),
              "/home/玩家/游戏 %s {}/Velkar_2024_03_05_09_07_02.dmp");
}

TEST(DumpFileName, ANameThatDoesNotFitIsRefused) {
    const std::string name = "/d/V_2024_03_05_09_07_02.dmp";
    // The name is 28 characters: a capacity of 29 leaves room for the NUL and fits, while 28 is
    // refused.
    EXPECT_EQ(Format("/d/V", {2024, 3, 5, 9, 7, 2}, name.size() + 1), name);
    EXPECT_EQ(Format("/d/V", {2024, 3, 5, 9, 7, 2}, name.size()), "<does not fit>");
    EXPECT_EQ(Format("/d/V", {2024, 3, 5, 9, 7, 2}, 3), "<does not fit>");
}
