/*
 * Owns one drawing area. Create wires its draw and destroy signals to this object. Drawing calls
 * the painter with the allocated size, and GTK's destroy clears the pointer, so that Repaint and
 * the destructor then leave it alone.
 */
#include "app/controls/ControlWidget.h"

#include <string>

ControlWidget::~ControlWidget() {
    if (m_hWnd) {
        // The handlers are disconnected first, so that the destroy below does not call OnDestroy
        // on an object already being destroyed.
        g_signal_handlers_disconnect_by_data(m_hWnd, this);
        gtk_widget_destroy(m_hWnd);
    }
}

GtkWidget* ControlWidget::Create(int x, int y, int width, int height, GtkWidget* parent, int id,
                                 Painter paint) {
    if (!parent || !GTK_IS_FIXED(parent)) {
        return nullptr;
    }
    m_paint = std::move(paint);
    m_hWnd = gtk_drawing_area_new();
    gtk_widget_set_name(m_hWnd, std::to_string(id).c_str());
    gtk_widget_set_size_request(m_hWnd, width, height);
    g_signal_connect(m_hWnd, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_hWnd, "destroy", G_CALLBACK(OnDestroy), this);
    gtk_fixed_put(GTK_FIXED(parent), m_hWnd, x, y);
    gtk_widget_show(m_hWnd);
    return m_hWnd;
}

void ControlWidget::Repaint() const {
    if (m_hWnd) {
        gtk_widget_queue_draw(m_hWnd);
    }
}

gboolean ControlWidget::OnDraw(GtkWidget* widget, cairo_t* cr, ControlWidget* self) {
    self->m_paint(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return FALSE;
}

void ControlWidget::OnDestroy(GtkWidget*, ControlWidget* self) { self->m_hWnd = nullptr; }
