/*
 * Counts by calling find again one past each match, so "aa" occurs twice in "aaa".
 */
#include "support/CountOf.h"

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}
