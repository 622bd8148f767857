// Comparing what reached the disk with what was expected.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Equal byte strings; on a difference it names the sizes and the first differing offset
// instead of printing megabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);
