// How often a piece of text occurs in a longer one (a log line in a log, say), overlaps
// counted.
#pragma once

#include <cstddef>
#include <string>

std::size_t CountOf(const std::string& text, const std::string& part);
