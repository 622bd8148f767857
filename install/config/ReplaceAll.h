// Exact, case-sensitive replacement of every occurrence of a placeholder, left to right;
// a replacement is never searched again.
#pragma once

#include <string>

std::string ReplaceAll(std::string text, const std::string& placeholder, const std::string& value);
