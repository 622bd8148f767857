#include "foundation/Logger.h"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>

#include "app/CWebApp.h"

namespace {
// The build stamp: the same on every line of every run of one build.
constexpr const char* kBuildStamp = __DATE__ " " __TIME__;
}  // namespace

Logger* Logger::GetInstance() {
    static Logger* instance = new Logger();  // never destroyed: the worker may log until exit
    return instance;
}

std::string Logger::LogFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/state";
}

Logger::Logger() {
    const std::string folder = LogFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = fmt::format("{}/{}.log", folder, theApp.GetAppName());
    m_pLogFile = std::fopen(path.c_str(), "w+");
}

void Logger::Info(const std::string& message, const char* function, const char*, int line) {
    Write(fmt::format("[{}][INFO][{}::{}] {}\n", kBuildStamp, function, line, message));
}

void Logger::Error(const std::string& message, const char* function, const char*, int line) {
    Write(fmt::format("[{}][ERROR][{}::{}][{}]\n", kBuildStamp, function, line, message));
}

void Logger::Write(const std::string& line) {
    std::lock_guard lock(m_mutex);
    if (m_pLogFile) {
        std::fwrite(line.data(), 1, line.size(), m_pLogFile);
    }
}

void Logger::Close() {
    std::lock_guard lock(m_mutex);
    if (m_pLogFile) {
        std::fclose(m_pLogFile);
        m_pLogFile = nullptr;
    }
}

void Logger::Reopen() {
    Close();
    Logger fresh;
    std::lock_guard lock(m_mutex);
    m_pLogFile = fresh.m_pLogFile;
}
