/*
 * Returns the value of the first "model name" line in /proc/cpuinfo, or an empty string when there
 * is none or the file cannot be read.
 */
#include "platform/ProcessorName.h"

#include <sstream>

#include "platform/FileText.h"

namespace platform {

std::string GetProcessorName() {
    constexpr std::string_view key = "model name";
    std::istringstream cpuinfo(ReadFileText("/proc/cpuinfo").value_or(""));
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (!line.starts_with(key)) {
            continue;
        }
        // Spaces or tabs may come between the key and the colon, so "model name\t: X" yields "X".
        // A longer key such as "model names" fails the colon test.
        const auto colon = line.find_first_not_of(" \t", key.size());
        if (colon == std::string::npos || line[colon] != ':') {
            continue;
        }
        // A single space after the colon is dropped.
        const auto value = colon + 1 < line.size() && line[colon + 1] == ' ' ? colon + 2 : colon + 1;
        return line.substr(value);
    }
    return {};
}

}  // namespace platform
