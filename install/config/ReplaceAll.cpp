/*
 * Replaces occurrences in place, in a single left-to-right pass over the text.
 */
#include "install/config/ReplaceAll.h"

std::string ReplaceAll(std::string text, const std::string& placeholder, const std::string& value) {
    // An empty placeholder matches at every offset, so the text is returned unchanged.
    if (placeholder.empty()) {
        return text;
    }
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}
