// The window of a skinned control: a drawing area at a fixed place in a GtkFixed that
// paints through its control, forgets itself when GTK destroys it, and is destroyed
// when its control goes first.
#pragma once

#include <gtk/gtk.h>

#include <functional>

class ControlWidget {
public:
    using Painter = std::function<void(cairo_t* cr, int width, int height)>;

    ControlWidget() = default;
    ControlWidget(const ControlWidget&) = delete;
    ControlWidget& operator=(const ControlWidget&) = delete;
    ~ControlWidget();

    // Puts a shown width x height area named after `id` at (x, y) of `parent`. Null, and
    // no widget, when parent is no GtkFixed.
    GtkWidget* Create(int x, int y, int width, int height, GtkWidget* parent, int id,
                      Painter paint);

    // Null before Create and once GTK has destroyed the widget.
    GtkWidget* Get() const { return m_hWnd; }
    void Repaint() const;

private:
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, ControlWidget* self);
    static void OnDestroy(GtkWidget* widget, ControlWidget* self);

    GtkWidget* m_hWnd = nullptr;
    Painter m_paint;
};
