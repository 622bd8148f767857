/*
 * Follows a log file by watching inotify notices on its folder and records the steady-clock time
 * at which each mark's line is first read. The constructor sets up the notify descriptor and gives
 * each mark an empty arrival slot. WaitFor alternates waiting on that descriptor with
 * ReadNewLines. ReadNewLines opens the file once it exists, keeps an unfinished last line across
 * reads and matches each complete line against the marks not yet seen.
 */
#include "LogWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

// If inotify_init1 fails, m_notify stays negative and WaitFor reads once without waiting.
LogWatch::LogWatch(const std::string& path, std::vector<LogMark> marks)
    : m_path(path),
      m_notify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      m_marks(std::move(marks)),
      m_arrivals(m_marks.size()) {
    // The folder is watched: the file may be made, or emptied, after the watch starts.
    if (m_notify >= 0) {
        ::inotify_add_watch(m_notify, std::filesystem::path(path).parent_path().c_str(), IN_CREATE | IN_MODIFY);
    }
}

LogWatch::~LogWatch() {
    if (m_file >= 0) {
        ::close(m_file);
    }
    if (m_notify >= 0) {
        ::close(m_notify);
    }
}

bool LogWatch::WaitFor(std::size_t index, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    ReadNewLines();
    // `index` must be below the number of marks, as nothing checks it.
    while (!m_arrivals[index] && m_notify >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd descriptor{m_notify, POLLIN, 0};
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            // Only the wake-up matters, so the notices are discarded. The descriptor is
            // non-blocking, so the drain ends once it is empty. A change to any file in the folder
            // wakes the loop.
            while (::read(m_notify, events, sizeof(events)) > 0) {
            }
        }
        ReadNewLines();
    }
    return m_arrivals[index].has_value();
}

void LogWatch::ReadNewLines() {
    if (m_file < 0) {
        m_file = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_file < 0) {
            return;
        }
    }
    char buffer[65536];
    // The descriptor stays open, so each call goes on from where the previous read stopped.
    for (ssize_t got; (got = ::read(m_file, buffer, sizeof(buffer))) > 0;) {
        // Every line completed by one read gets the same time: when its bytes were read, not the
        // stamp inside the line.
        const auto now = Clock::now();
        m_partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string_view line(m_partial.data() + start, end - start);
            for (std::size_t i = 0; i < m_marks.size(); ++i) {
                // "[stamp][LEVEL][function::line] message"
                if (!m_arrivals[i] && line.find("[" + m_marks[i].function + "::") != std::string_view::npos &&
                    line.find("] " + m_marks[i].message) != std::string_view::npos) {
                    m_arrivals[i] = now;
                }
            }
        }
        // Keeps only the unfinished tail. For example, "a\nbc" yields line "a", and "bc" waits for
        // its newline.
        m_partial.erase(0, start);
    }
}
