// Zip archives for tests, written with libzip; entries keep the given order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TestZipEntry {
    std::string name;  // a name ending with "/" is a folder entry
    std::string data;
    bool stored = false;         // method 0 instead of deflate
    std::uint32_t unixMode = 0;  // non-zero: made on Unix, with this st_mode
};

void WriteTestZip(const std::string& path, const std::vector<TestZipEntry>& entries);

// Replaces every occurrence of `from` in the file by `to` (same length); answers how
// many were replaced. Crafts what the writer refuses: a NUL in a name, damaged data.
int PatchTestFile(const std::string& path, std::string_view from, std::string_view to);
