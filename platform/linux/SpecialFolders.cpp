/*
 * Finds the launcher folder under the XDG data home and the desktop folder. The desktop folder
 * defaults to ~/Desktop and is overridden by XDG_DESKTOP_DIR lines in user-dirs.dirs under the XDG
 * config home. ParseDesktopLine accepts only a double-quoted value that starts with $HOME or '/',
 * and unescapes backslashes. An empty home or config folder gives an empty or default answer
 * rather than a root-relative path.
 */
#include "platform/SpecialFolders.h"

#include <sstream>
#include <string_view>

#include "platform/FileText.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

// The value of one line `XDG_DESKTOP_DIR="$HOME/Desktop"` (or an absolute path) of
// user-dirs.dirs, read the way xdg-user-dirs reads it; false for any other line.
bool ParseDesktopLine(const std::string& line, std::string* folder) {
    constexpr std::string_view kName = "XDG_DESKTOP_DIR";
    std::size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line.compare(pos, kName.size(), kName) != 0) {
        return false;
    }
    pos = line.find_first_not_of(" \t", pos + kName.size());
    if (pos == std::string::npos || line[pos] != '=') {
        return false;
    }
    pos = line.find_first_not_of(" \t", pos + 1);
    if (pos == std::string::npos || line[pos] != '"') {
        return false;
    }
    ++pos;
    std::string value;
    constexpr std::string_view kHome = "$HOME";
    // $HOME counts only when followed by '/', '"' or the end, so "$HOMEX/d" is rejected as not
    // absolute.
    if (line.compare(pos, kHome.size(), kHome) == 0 &&
        (pos + kHome.size() == line.size() || line[pos + kHome.size()] == '/' ||
         line[pos + kHome.size()] == '"')) {
        value = HomeFolder();
        pos += kHome.size();
    } else if (pos >= line.size() || line[pos] != '/') {
        return false;
    }
    // A backslash takes the next character literally, so "a\"b" yields a"b.
    for (; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) {
            ++pos;
        }
        value += line[pos];
    }
    // No closing quote means the line is rejected and the folder from earlier lines stands.
    if (pos >= line.size()) {
        return false;
    }
    *folder = value;
    return true;
}

}  // namespace

std::string GetStartMenuFolder() {
    const std::string data = XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
    // Empty stays empty rather than becoming "/applications".
    return data.empty() ? data : data + "/applications";
}

std::string GetDesktopFolder() {
    const std::string home = HomeFolder();
    const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    std::string folder = home.empty() ? home : home + "/Desktop";
    if (config.empty()) {
        return folder;
    }
    // A missing file reads as empty and leaves the ~/Desktop default.
    std::istringstream dirs(ReadFileText(config + "/user-dirs.dirs").value_or(""));
    std::string line;
    std::string value;
    // The last assignment wins, as in the shell that the file is written for.
    while (std::getline(dirs, line)) {
        if (ParseDesktopLine(line, &value)) {
            folder = value;
        }
    }
    return folder;
}

}  // namespace platform
