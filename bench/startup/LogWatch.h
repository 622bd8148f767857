// Watches the log a launcher writes line by line and notes when each of a set of marks
// first arrives, timed as its line reaches the file: the phases of a launcher run seen
// from the outside.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A log line written by `function` (qualified name) whose message begins with `message`.
struct LogMark {
    std::string function;
    std::string message;
};

class LogWatch {
public:
    using Clock = std::chrono::steady_clock;

    // The log need not exist yet; its folder must.
    LogWatch(const std::string& path, std::vector<LogMark> marks);
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Reads the lines as they arrive until mark `index` has come (true) or `timeout` passed.
    bool WaitFor(std::size_t index, std::chrono::seconds timeout);
    // When mark `index` first came; nullopt while it has not.
    std::optional<Clock::time_point> Arrival(std::size_t index) const { return m_arrivals[index]; }

private:
    void ReadNewLines();

    std::string m_path;
    int m_notify = -1;
    int m_file = -1;
    std::string m_partial;
    std::vector<LogMark> m_marks;
    std::vector<std::optional<Clock::time_point>> m_arrivals;
};
