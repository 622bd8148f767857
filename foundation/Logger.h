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
    // Closes the file and starts an empty one in the log folder as it is now: tests that
    // share one process start each with a log of its own.
    void Reopen();

    // The folder that stands for the drive root of the log: $XDG_STATE_HOME, else ~/.local/state.
    static std::string LogFolder();

private:
    Logger();
    void Write(const std::string& line);

    std::mutex m_mutex;
    FILE* m_pLogFile = nullptr;
};
