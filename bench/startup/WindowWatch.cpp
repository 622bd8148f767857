#include "WindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

WindowWatch::WindowWatch() : m_display(XOpenDisplay(nullptr)) {
    if (m_display) {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
}

WindowWatch::~WindowWatch() {
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

pid_t WindowWatch::WindowPid(unsigned long window) const {
    const Atom property = XInternAtom(m_display, "_NET_WM_PID", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (property != None &&
        XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) {
        XFree(data);
    }
    return pid;
}

std::optional<std::chrono::steady_clock::time_point> WindowWatch::WaitForMap(
    pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_display) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                WindowPid(event.xmap.window) == pid) {
                return std::chrono::steady_clock::now();
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    return std::nullopt;
}
