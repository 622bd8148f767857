/*
 * Builds a desktop entry's text. ExecArgument quotes the program path and the single argument for
 * the Exec key, EscapeValue escapes every string value, and FolderOf gives the Path key the
 * target's folder.
 */
#include "install/shortcuts/DesktopEntry.h"

#include <fmt/format.h>

namespace {

// Backslash, newline, tab and carriage return are the escapes of string values.
std::string EscapeValue(std::string_view value) {
    std::string escaped;
    // Other characters, quotes included, pass through unchanged; quoting is ExecArgument's work.
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string FolderOf(std::string_view path) {
    // Everything before the last slash: "/opt/g/run" gives "/opt/g", while "/run" and a name with
    // no slash both give an empty folder.
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

}  // namespace

std::string ExecArgument(std::string_view argument) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quoted =
        argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
    // Example: a\b holds a reserved backslash, so it becomes "a\\b" here, and "a\\\\b" once
    // EscapeValue doubles each backslash.
    std::string text = quoted ? "\"" : "";
    for (const char c : argument) {
        // A percent sign is doubled whether quoted or not, so the desktop does not read it as a
        // field code such as %f.
        if (c == '%') {
            text += "%%";
            continue;
        }
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            text += '\\';
        }
        text += c;
    }
    if (quoted) {
        text += '"';
    }
    return EscapeValue(text);
}

std::string DesktopEntryText(std::string_view name, std::string_view target,
                             std::string_view arguments) {
    std::string exec = ExecArgument(target);
    if (!arguments.empty()) {
        exec += ' ' + ExecArgument(arguments);
    }
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name={}\n"
        "Exec={}\n"
        "Path={}\n"
        "Icon=applications-games\n"
        "Categories=Game;\n",
        EscapeValue(name), exec, EscapeValue(FolderOf(target)));
}
