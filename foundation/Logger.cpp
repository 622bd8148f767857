#include "foundation/Logger.h"

#include <fcntl.h>

#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>
#include <fmt/format.h>

#include "foundation/LauncherContext.h"
#include "platform/UserFolders.h"

namespace {
// The build stamp: the same on every line of every run of one build.
constexpr const char* kBuildStamp = __DATE__ " " __TIME__;

// Messages carry text from outside (entry names, configuration values, page arguments):
// a line break or a terminal escape in it is written as an escape, so each line of the
// file is one line of the launcher's. The backslash is doubled, so no text can pass for
// an escape and the bytes logged can always be told back. Bytes from 0x80 on are UTF-8
// and stay as they are.
void AppendEscaped(std::string& to, std::string_view message) {
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            to += "\\\\";
            break;
        case '\n':
            to += "\\n";
            break;
        case '\r':
            to += "\\r";
            break;
        case '\t':
            to += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                fmt::format_to(std::back_inserter(to), "\\x{:02x}", byte);
            } else {
                to += c;
            }
        }
    }
}

std::string EscapeControlCharacters(std::string_view message) {
    std::string escaped;
    escaped.reserve(message.size());
    AppendEscaped(escaped, message);
    return escaped;
}

}  // namespace

Logger* Logger::GetInstance() {
    static Logger* instance = new Logger();  // never destroyed: the worker may log until exit
    return instance;
}

std::string Logger::LogFolder() {
    return platform::XdgBaseFolder("XDG_STATE_HOME", "/.local/state");
}

Logger::Logger() {
    const std::string folder = LogFolder();
    if (folder.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = fmt::format("{}/{}.log", folder, GetLauncherContext().GetAppName());
    m_pLogFile = platform::FileDescriptor(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
}

void Logger::Info(const std::string& message, const char* function, int line) {
    Write(fmt::format("[{}][INFO][{}::{}] {}\n", kBuildStamp, function, line,
                      EscapeControlCharacters(message)));
}

void Logger::InfoLines(const std::vector<std::string>& messages, const char* function, int line) {
    const std::string start = fmt::format("[{}][INFO][{}::{}] ", kBuildStamp, function, line);
    std::string lines;
    std::size_t size = 0;
    for (const std::string& message : messages) {
        size += start.size() + message.size() + 1;
    }
    lines.reserve(size);
    for (const std::string& message : messages) {
        lines += start;
        AppendEscaped(lines, message);
        lines += '\n';
    }
    Write(lines);
}

void Logger::Error(const std::string& message, const char* function, int line) {
    Write(fmt::format("[{}][ERROR][{}::{}][{}]\n", kBuildStamp, function, line,
                      EscapeControlCharacters(message)));
}

void Logger::Write(const std::string& line) {
    std::lock_guard lock(m_mutex);
    if (m_pLogFile.IsValid()) {
        m_pLogFile.WriteAll(line.data(), line.size());
    }
}

void Logger::Close() {
    std::lock_guard lock(m_mutex);
    m_pLogFile.Close();
}

void Logger::Reopen() {
    Close();
    Logger fresh;
    std::lock_guard lock(m_mutex);
    m_pLogFile = std::move(fresh.m_pLogFile);
}
