// The parse rules of the remote configuration body: lines split at "\n" alone, the key
// before the first "=", the value up to a second "=" or the line's end, nothing trimmed,
// the first occurrence of a key kept. Line 0 without "=" is skipped; a later line
// without "=" (an empty one too) ends the parse.
#pragma once

#include <map>
#include <string>
#include <string_view>

void ParseRemoteConfigBody(std::string_view body, std::map<std::string, std::string>& config);
