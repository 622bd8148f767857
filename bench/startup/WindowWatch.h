// Watches the display for a program's first top-level window, from the outside (no help
// from the program): when it is mapped, and when it is shown, that is when the program's
// first drawing into it arrives after the map. Until then a player sees at most what the
// display itself fills a new window with (nothing, or its background colour).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>

typedef struct _XDisplay Display;

class WindowWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Times {
        Clock::time_point mapped;
        Clock::time_point shown;
    };

    // Opens $DISPLAY; the watch starts now, so a window made before the call to
    // WaitForWindow is not missed.
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Ok() const { return m_display != nullptr && m_damageEvents >= 0; }
    // The first managed top-level window of `pid` mapped and drawn, as seen on arrival of
    // the display's notices; nullopt when not within `timeout`, or when the window was
    // mapped before the watch could follow it.
    std::optional<Times> WaitForWindow(pid_t pid, std::chrono::seconds timeout);

private:
    enum class Stage { Unmapped, Mapped, Exposed, Missed };
    struct Tracked {
        unsigned long damage = 0;
        Stage stage = Stage::Unmapped;
        bool ofPid = false;
        Clock::time_point mapped;
    };

    void Follow(unsigned long window);
    pid_t WindowPid(unsigned long window) const;

    Display* m_display = nullptr;
    int m_damageEvents = -1;
    std::map<unsigned long, Tracked> m_windows;
};
