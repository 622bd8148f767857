// A text as a quoted JSON/JavaScript string literal, safe to place in script source:
// quotes, backslashes, control characters, U+2028/U+2029 and "<" are escaped, and bytes
// that are not valid UTF-8 become U+FFFD.
#pragma once

#include <string>

std::string JsonText(const std::string& text);
