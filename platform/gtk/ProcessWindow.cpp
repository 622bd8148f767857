/*
 * Finds the X11 window a process owns and asks the window manager to maximize it. Both functions
 * get the Xlib display from GDK's default display, and do nothing when GDK runs on another
 * backend. FindProcessWindow walks the root's children from the top of the stacking order, and one
 * level below each, comparing _NET_WM_PID, so the topmost match wins. MaximizeWindow takes that id
 * and sends a _NET_WM_STATE request to the root window. X errors in both are caught by a GDK error
 * trap and dropped, since a window may vanish while it is read.
 */
#include "platform/ProcessWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform {

namespace {

Display* XDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// Reads one 32-bit CARDINAL of _NET_WM_PID. A missing property, another type or format, or an X
// error gives false. Xlib hands format-32 data back as an array of long, hence the unsigned long
// read.
bool HasPid(Display* display, Window window, int pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const int status = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    const bool match = status == Success && data && type == XA_CARDINAL && format == 32 &&
                       count == 1 && *reinterpret_cast<unsigned long*>(data) ==
                                         static_cast<unsigned long>(pid);
    if (data) {
        XFree(data);
    }
    return match;
}

// Children of `parent`, top of the stacking order first.
template <typename Visit>
bool ForEachChildTopFirst(Display* display, Window parent, Visit visit) {
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A failed query gives false, which the caller takes as no match below this window.
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count)) {
        return false;
    }
    bool stopped = false;
    // i-- > 0 counts from count-1 down to 0 without wrapping the unsigned. XQueryTree lists
    // children bottom first, so the topmost is visited first, and the walk stops at the first
    // visit that returns true.
    for (unsigned i = count; i-- > 0 && !stopped;) {
        stopped = visit(children[i]);
    }
    if (children) {
        XFree(children);
    }
    return stopped;
}

}  // namespace

unsigned long FindProcessWindow(int pid) {
    Display* display = XDisplay();
    if (!display) {
        return 0;
    }
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    Window found = 0;
    ForEachChildTopFirst(display, DefaultRootWindow(display), [&](Window top) {
        if (HasPid(display, top, pid)) {
            found = top;
            return true;
        }
        // A reparenting window manager puts the client one level below its frame.
        return ForEachChildTopFirst(display, top, [&](Window client) {
            if (HasPid(display, client, pid)) {
                found = client;
                return true;
            }
            return false;
        });
    });
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return found;
}

void MaximizeWindow(unsigned long window) {
    Display* display = XDisplay();
    if (!display || !window) {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // source: an application
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    // A window manager takes state requests as client messages sent to the root with the
    // substructure masks. The message's window field names the target.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Sends the request at once rather than leaving it in Xlib's output buffer.
    XFlush(display);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

}  // namespace platform
