/*
 * Reads the resume offset from the first line of a state file.
 */
#include "support/SavedResumeOffset.h"

#include <fstream>

std::int64_t SavedResumeOffset(const std::string& statePath) {
    std::ifstream state(statePath);
    std::string line;
    std::getline(state, line);
    // A missing file reads as an empty line and gives -1. substr(7) skips the seven characters of
    // "offset=".
    return line.starts_with("offset=") ? std::stoll(line.substr(7)) : -1;
}
