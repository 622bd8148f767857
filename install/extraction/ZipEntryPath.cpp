/*
 * Checks stored names and gives each path a single spelling; both functions split on "/" through
 * ForEachComponent.
 */
#include "install/extraction/ZipEntryPath.h"

#include <algorithm>

namespace {

// Only an ASCII letter followed by ":" counts, so "C:x" is refused but "1:x" passes.
bool IsDriveLetter(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

template <typename Visit>
void ForEachComponent(std::string_view path, Visit visit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        // Each slash yields the text before it, so "a//b/" visits "a", "", "b" and a trailing "".
        visit(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> ZipEntryPath(std::string_view storedName) {
    if (storedName.empty() || storedName.find('\0') != std::string_view::npos ||
        storedName.front() == '/' || storedName.front() == '\\' || IsDriveLetter(storedName)) {
        return std::nullopt;
    }
    std::string path(storedName);
    // Backslashes become slashes before the ".." test, so "a\..\b" is caught as well as "a/../b".
    std::replace(path.begin(), path.end(), '\\', '/');
    bool climbs = false;
    ForEachComponent(path, [&](std::string_view component) { climbs |= component == ".."; });
    if (climbs) {
        return std::nullopt;
    }
    return path;
}

std::string ZipEntryKey(std::string_view path) {
    std::string key;
    ForEachComponent(path, [&](std::string_view component) {
        // Dropping empty and "." components gives "./a//b/" and "a/b" the same key, "a/b".
        if (component.empty() || component == ".") {
            return;
        }
        if (!key.empty()) {
            key += '/';
        }
        key += component;
    });
    return key;
}
