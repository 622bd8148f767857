/*
 * Parses desktop entry text into the key/value pairs of its [Desktop Entry] group, and splits an
 * Exec value into arguments. Any escape, quoting or field code the rules reject throws
 * std::runtime_error. ReadDesktopEntry undoes the string escapes of each value through Unescape.
 * SplitExec expects that step already done and applies the Exec quoting rules on top, so a value
 * goes through ReadDesktopEntry first.
 */
#include "DesktopEntryReader.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

std::string Unescape(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash as the last character is kept as written rather than read as an escape, so
        // "a\" stays "a\".
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': text += ' '; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        // Any other escaped character, a quote included, fails the whole read.
        default: throw std::runtime_error("unknown escape in " + value);
        }
    }
    return text;
}

}  // namespace

std::map<std::string, std::string> ReadDesktopEntry(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // A later group header turns collection off until another [Desktop Entry] header, and
            // keys before the first header are never collected.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string::npos) {
            // A key repeated in the group keeps its last value; spaces around '=' stay part of the
            // key and the value.
            keys[line.substr(0, equals)] = Unescape(line.substr(equals + 1));
        }
    }
    return keys;
}

std::vector<std::string> SplitExec(const std::string& exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else if (c == '"') {
            // Set before the inner loop so that an empty quoted string "" still yields an empty
            // argument.
            inArgument = true;
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // Inside quotes a backslash may only escape a quote, backquote, dollar or
                // backslash; the escaped character itself is appended by the shared line below.
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    ++i;
                    if (std::string_view("\"`$\\").find(exec[i]) == std::string_view::npos) {
                        throw std::runtime_error("undefined escape in " + exec);
                    }
                } else if (exec[i] == '`' || exec[i] == '$') {
                    throw std::runtime_error("unescaped character in quotes in " + exec);
                } else if (exec[i] == '%') {
                    // A lone % is a field code and is refused; for %% the index skips the first
                    // and the second is appended, giving one %.
                    if (i + 1 == exec.size() || exec[i + 1] != '%') {
                        throw std::runtime_error("field code in " + exec);
                    }
                    ++i;
                }
                current += exec[i];
            }
            // Otherwise i rests on the closing quote and the outer ++i steps past it, so text
            // right after the quote joins the same argument: "a b"c gives one argument a bc.
            if (i == exec.size()) {
                throw std::runtime_error("unclosed quote in " + exec);
            }
        } else {
            inArgument = true;
            // The refused set includes the backslash, so nothing can be escaped outside quotes.
            if (std::string_view("\t\n'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
                throw std::runtime_error("reserved character outside quotes in " + exec);
            }
            if (c == '%') {
                if (i + 1 == exec.size() || exec[i + 1] != '%') {
                    throw std::runtime_error("field code in " + exec);
                }
                ++i;
            }
            current += c;
        }
    }
    // Flushes the last argument, which no trailing space ended.
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}
