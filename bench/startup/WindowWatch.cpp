/*
 * Opens a display connection, listens on the root window for new top-level windows, and gives each
 * one exposure events and a damage object. WaitForWindow drains the queued events and moves each
 * tracked window from unmapped to mapped (on a map by `pid`, read from _NET_WM_PID), then to
 * exposed, and finishes at its first damage notice. After that it stops every notice. Between
 * batches it polls the connection's socket until the deadline.
 */
#include "WindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace {

// A window may be gone by the time the watch asks about it: such errors are no failure
// of the benchmark, which has no other use for the handler.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

WindowWatch::WindowWatch() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) {
        return;
    }
    XSetErrorHandler(IgnoreError);
    int errors = 0;
    // The damage event base stays -1 without the extension, which makes Ok() false.
    if (XDamageQueryExtension(m_display, &m_damageEvents, &errors) == 0) {
        m_damageEvents = -1;
    }
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    // Makes the root selection take effect before the constructor returns, so windows created
    // afterwards are reported.
    XSync(m_display, False);
}

WindowWatch::~WindowWatch() {
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

void WindowWatch::Follow(unsigned long window) {
    // The display fills a window it maps with its background, if it has one, before it
    // reports the exposure; the program can draw only after the exposure. So the first
    // drawing after the exposure is the program's: every drawing is reported, each one.
    Tracked& tracked = m_windows[window];
    XSelectInput(m_display, window, ExposureMask);
    tracked.damage = XDamageCreate(m_display, window, XDamageReportRawRectangles);
    XWindowAttributes attributes;
    // Already mapped: its exposure may be gone, so a later map of it by `pid` ends the wait with
    // nullopt.
    if (XGetWindowAttributes(m_display, window, &attributes) != 0 && attributes.map_state != IsUnmapped) {
        tracked.stage = Stage::Missed;
    }
}

pid_t WindowWatch::WindowPid(unsigned long window) const {
    // Passing True only looks the atom up: if no client ever made it, the answer is None and the
    // pid stays -1.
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
        // Xlib hands format-32 items back as longs, hence the unsigned long read.
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) {
        XFree(data);
    }
    return pid;
}

std::optional<WindowWatch::Times> WindowWatch::WaitForWindow(pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Ok()) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            const auto now = Clock::now();
            if (event.type == CreateNotify) {
                const XCreateWindowEvent& created = event.xcreatewindow;
                // Only managed top-level windows are followed; override-redirect ones are ignored.
                if (created.parent == DefaultRootWindow(m_display) && !created.override_redirect) {
                    Follow(created.window);
                }
                continue;
            }
            if (event.type == MapNotify) {
                const auto found = m_windows.find(event.xmap.window);
                // Maps of other programs' windows leave them unmapped in the table, so they can
                // never reach the damage case.
                if (found != m_windows.end() && WindowPid(event.xmap.window) == pid) {
                    if (found->second.stage == Stage::Missed) {
                        return std::nullopt;
                    }
                    found->second.ofPid = true;
                    found->second.stage = Stage::Mapped;
                    found->second.mapped = now;
                }
                continue;
            }
            // Only the last Expose of a series (count 0) moves the stage, so an exposure spanning
            // several rectangles counts once.
            if (event.type == Expose && event.xexpose.count == 0) {
                const auto found = m_windows.find(event.xexpose.window);
                if (found != m_windows.end() && found->second.stage == Stage::Mapped) {
                    found->second.stage = Stage::Exposed;
                }
                continue;
            }
            // Damage events carry the extension's base plus XDamageNotify as their type.
            if (event.type == m_damageEvents + XDamageNotify) {
                const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
                const auto found = m_windows.find(damage->drawable);
                if (found != m_windows.end() && found->second.ofPid && found->second.stage == Stage::Exposed) {
                    const Times times{found->second.mapped, now};
                    // No more notices: each drawing of the page would send them by the hundred.
                    for (const auto& [window, tracked] : m_windows) {
                        XDamageDestroy(m_display, tracked.damage);
                        XSelectInput(m_display, window, NoEventMask);
                    }
                    m_windows.clear();
                    XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
                    // True discards events already queued, so none are handled later on this
                    // connection.
                    XSync(m_display, True);
                    return times;
                }
            }
        }
        // The deadline is checked only once the queue is empty.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Wakes when the server sends more, or when the remaining milliseconds run out.
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    return std::nullopt;
}
