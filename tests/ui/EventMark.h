// A later event for the checks that something did NOT follow some input: a property change
// on a toplevel window of this process. The X server queues its PropertyNotify behind every
// event it made for the input this connection sent before, and GTK handles them in order,
// so once the mark has arrived all that input has been handled.
#pragma once

#include <gtk/gtk.h>

class EventMark {
public:
    // `toplevel` is realized; the mark keeps a reference to it.
    explicit EventMark(GtkWidget* toplevel);
    ~EventMark();
    EventMark(const EventMark&) = delete;
    EventMark& operator=(const EventMark&) = delete;

    // Sends a new mark on GDK's connection.
    void Send();
    // True once the last mark sent has been handled.
    bool Arrived() const { return m_arrived == m_sent; }

private:
    static gboolean OnProperty(GtkWidget* widget, GdkEventProperty* event, EventMark* self);

    GtkWidget* m_window;
    GdkAtom m_atom;
    gulong m_handler = 0;
    long m_sent = 0;
    long m_arrived = 0;
};
