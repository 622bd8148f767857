/*
 * Marks the point after earlier input. The constructor subscribes the toplevel to property
 * changes. Send bumps a counter and writes it into a window property over X. OnProperty counts
 * each new value of that property, so Arrived holds once every mark sent has come back.
 */
#include "EventMark.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

EventMark::EventMark(GtkWidget* toplevel)
    : m_window(GTK_WIDGET(g_object_ref(toplevel))), m_atom(gdk_atom_intern_static_string("VELKAR_TEST_MARK")) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    // Without PropertyChangeMask on the window the server sends no PropertyNotify, so no mark
    // would ever arrive.
    gdk_window_set_events(window, static_cast<GdkEventMask>(gdk_window_get_events(window) |
                                                            GDK_PROPERTY_CHANGE_MASK));
    m_handler = g_signal_connect(toplevel, "property-notify-event", G_CALLBACK(&EventMark::OnProperty), this);
}

EventMark::~EventMark() {
    g_signal_handler_disconnect(m_window, m_handler);
    g_object_unref(m_window);
}

void EventMark::Send() {
    GdkWindow* window = gtk_widget_get_window(m_window);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const long value = ++m_sent;
    XChangeProperty(display, GDK_WINDOW_XID(window), gdk_x11_atom_to_xatom(m_atom), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(display);
}

gboolean EventMark::OnProperty(GtkWidget*, GdkEventProperty* event, EventMark* self) {
    if (event->atom == self->m_atom && event->state == GDK_PROPERTY_NEW_VALUE) {
        ++self->m_arrived;
    }
    return FALSE;
}
