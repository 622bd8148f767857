// The diagnostic log: "<state folder>/<app name>.log", truncated once per run.
// Lines carry the build stamp, the level, the qualified function name and the
// source line. A log that cannot be opened silently skips every line.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class Logger {
public:
    static Logger* GetInstance();

    void Info(const std::string& message, const char* function, const char* file, int line);
    void Error(const std::string& message, const char* function, const char* file, int line);
    // Flushes and closes the file; later lines are skipped.
    void Close();

    // The folder that stands for the drive root of the log: $XDG_STATE_HOME, else
    // ~/.local/state; empty (no log) when the user has no known home.
    static std::string LogFolder();

private:
    Logger();
    void Write(const std::string& line);

    std::mutex m_mutex;
    FILE* m_pLogFile = nullptr;
};
