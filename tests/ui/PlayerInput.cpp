/*
 * Sends fake pointer motion, button and key events through XTest on GTK's own X display. Each call
 * flushes so the server gets the events at once rather than when Xlib next writes.
 */
#include "PlayerInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

Display* GtkDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

}  // namespace

void MovePointer(int x, int y) {
    // A screen number of -1 means the screen the pointer is currently on.
    XTestFakeMotionEvent(GtkDisplay(), -1, x, y, CurrentTime);
    XFlush(GtkDisplay());
}

void PressButton(bool down, unsigned button) {
    XTestFakeButtonEvent(GtkDisplay(), button, down ? True : False, CurrentTime);
    XFlush(GtkDisplay());
}

void TapKey(unsigned long symbol) {
    const KeyCode code = XKeysymToKeycode(GtkDisplay(), symbol);
    XTestFakeKeyEvent(GtkDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(GtkDisplay(), code, False, CurrentTime);
    XFlush(GtkDisplay());
}
