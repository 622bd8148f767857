/*
 * Reads and writes whole files as byte strings, and compares two of them, reporting only their
 * sizes and the first differing offset.
 */
#include "support/FileBytes.h"

#include <fstream>

std::string ReadFileBytes(const std::string& path) {
    // Opening at the end lets tellg give the size, so the string is allocated once and filled by a
    // single read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    // Creates or truncates the file; a failed open writes nothing and reports nothing.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t offset = 0;
    // The scan stops at the shorter length when one string is a prefix of the other: "abc" against
    // "abcd" reports offset 3.
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) {
        ++offset;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at offset " << offset;
}
