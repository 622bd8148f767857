/*
 * Reads lines of key=value into the map, keeping a key's first value and cutting each value at its
 * next "="; a line without "=" ends the parse unless it is the first.
 */
#include "install/config/RemoteConfigBody.h"

void ParseRemoteConfigBody(std::string_view body, std::map<std::string, std::string>& config) {
    std::size_t lineStart = 0;
    for (std::size_t lineIndex = 0;; ++lineIndex) {
        const std::size_t lineEnd = body.find('\n', lineStart);
        // With no newline left, lineEnd is npos and substr takes the rest: "a=1\nb=2=3" yields a→1
        // and b→2.
        const std::string_view line = body.substr(lineStart, lineEnd - lineStart);
        const std::size_t firstEquals = line.find('=');
        if (firstEquals != std::string_view::npos) {
            const std::string_view rest = line.substr(firstEquals + 1);
            config.emplace(std::string(line.substr(0, firstEquals)),
                           std::string(rest.substr(0, rest.find('='))));
        } else if (lineIndex > 0) {
            // A title line may head the body; anywhere else a line without "=" ends it.
            return;
        }
        if (lineEnd == std::string_view::npos) {
            return;
        }
        lineStart = lineEnd + 1;
    }
}
