// Escaping a text as one URL path segment (stands for UrlEscapeW, URL_ESCAPE_SEGMENT_ONLY).
#pragma once

#include <string>

namespace platform {

// Every byte but ALPHA, DIGIT, "-", ".", "_" and "~" becomes "%XX" (upper-case hex), so
// "/", "?", "#", "&", "=" and "+" cannot change the address the text is put in.
// Non-ASCII text is escaped byte by byte in its UTF-8 form.
std::string UrlEscapeSegment(const std::string& text);

}  // namespace platform
