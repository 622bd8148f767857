// The diagnostic log: "<state folder>/<app name>.log", truncated once per run.
// Lines carry the build stamp, the level, the qualified function name and the
// source line. A log that cannot be opened silently skips every line. Control characters
// of a message and the backslash are written as C escapes ("\n", "\x1b", "\\"), so a
// message never makes more than its one line.
// Each line (or run of lines logged together) reaches the file with one write as it is
// logged, appended at the file's end whatever its length then: nothing is lost to a kill
// or a crash, and a second launcher that truncates the file leaves no hole behind.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

class Logger {
public:
    static Logger* GetInstance();

    // `function` is the qualified name the line names; `line` defaults to the caller's
    // source line (__builtin_LINE, which std::source_location is made of: the fuzz
    // build's clang has the builtin but no std::source_location over libstdc++).
    void Info(const std::string& message, const char* function, int line = __builtin_LINE());
    void Error(const std::string& message, const char* function, int line = __builtin_LINE());
    // INFO lines of one function and source line, written together with one write: for
    // lines that come in runs, as an extraction's entry names.
    void InfoLines(const std::vector<std::string>& messages, const char* function, int line = __builtin_LINE());
    // Closes the file; later lines are skipped.
    void Close();
    // Closes the file and starts an empty one in the log folder as it is now: tests that
    // share one process start each with a log of its own.
    void Reopen();

    // The folder that stands for the drive root of the log: $XDG_STATE_HOME, else
    // ~/.local/state; empty (no log) when the user has no known home.
    static std::string LogFolder();

private:
    Logger();
    void Write(const std::string& line);

    std::mutex m_mutex;
    platform::FileDescriptor m_pLogFile;
};

// The usual call: a line of the process's log, from the caller's source line.
inline void LogInfo(const std::string& message, const char* function, int line = __builtin_LINE()) {
    Logger::GetInstance()->Info(message, function, line);
}

inline void LogError(const std::string& message, const char* function, int line = __builtin_LINE()) {
    Logger::GetInstance()->Error(message, function, line);
}
