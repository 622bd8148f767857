// Zip archives for tests, and damage done to them afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testkit/ZipWriter.h"

void WriteTestZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Replaces every occurrence of `from` in the file by `to` (same length); answers how
// many were replaced. Crafts what the writer refuses: a NUL in a name, damaged data.
int PatchTestFile(const std::string& path, std::string_view from, std::string_view to);
