/*
 * Turns a byte-string mismatch into a short failure message: both sizes and the first differing
 * offset.
 */
#include "support/SameBytes.h"

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t offset = 0;
    // A prefix stops at the shorter length, so "abc" against "abcd" reports offset 3.
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) {
        ++offset;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at offset " << offset;
}
