// Whole files as byte strings, for tests that compare what reached the disk.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Empty when the file is missing.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Equal byte strings; on a difference it names the sizes and the first differing offset
// instead of printing megabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
