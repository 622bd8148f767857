// Finding a process's window by _NET_WM_PID and asking the window manager to maximize
// it, with this test process standing in for the game and, on a second connection, for
// the window manager.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>

#include "platform/ProcessWindow.h"
#include "testkit/WaitUntil.h"

#include <X11/Xlib.h>

TEST(ProcessWindowInput, FindsTheProcessWindowAndAsksForItsMaximization) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(manager, False);

    GtkWidget* hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(hidden);
    // The window and its properties are on the server once it answered.
    gdk_display_sync(gdk_display_get_default());
    const unsigned long window = platform::FindProcessWindow(getpid());
    EXPECT_EQ(window, GDK_WINDOW_XID(gtk_widget_get_window(hidden))) << "the topmost, hidden or not";
    EXPECT_EQ(platform::FindProcessWindow(getpid() + 100000), 0ul);

    platform::MaximizeWindow(window);
    bool asked = false;
    WaitUntil([&] {
        while (XPending(manager)) {
            XEvent event;
            XNextEvent(manager, &event);
            if (event.type == ClientMessage && event.xclient.window == window &&
                event.xclient.message_type == XInternAtom(manager, "_NET_WM_STATE", False)) {
                EXPECT_EQ(event.xclient.data.l[0], 1);
                EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[1]),
                          XInternAtom(manager, "_NET_WM_STATE_MAXIMIZED_VERT", False));
                EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[2]),
                          XInternAtom(manager, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
                asked = true;
            }
        }
        return asked;
    }, std::chrono::seconds(30));
    EXPECT_TRUE(asked);
    gtk_widget_destroy(hidden);
    XCloseDisplay(manager);
}
