#include "foundation/Logger.h"

#include <fcntl.h>

#include <filesystem>
#include <utility>
#include <fmt/format.h>

#include "foundation/LauncherContext.h"
#include "platform/UserFolders.h"

namespace {
// The build stamp: the same on every line of every run of one build.
constexpr const char* kBuildStamp = __DATE__ " " __TIME__;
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
    Write(fmt::format("[{}][INFO][{}::{}] {}\n", kBuildStamp, function, line, message));
}

void Logger::Error(const std::string& message, const char* function, int line) {
    Write(fmt::format("[{}][ERROR][{}::{}][{}]\n", kBuildStamp, function, line, message));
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
