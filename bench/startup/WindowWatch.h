// Watches the display for top-level windows being mapped, to time a program's first
// window from the outside (no help from the program).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

typedef struct _XDisplay Display;

class WindowWatch {
public:
    // Opens $DISPLAY; the watch starts now, so a window mapped before the call to
    // WaitForMap is not missed.
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Ok() const { return m_display != nullptr; }
    // When the first managed top-level window of `pid` was mapped, as seen on arrival of the
    // notice; nullopt when none was within `timeout`.
    std::optional<std::chrono::steady_clock::time_point> WaitForMap(pid_t pid,
                                                                   std::chrono::seconds timeout);

private:
    pid_t WindowPid(unsigned long window) const;

    Display* m_display = nullptr;
};
