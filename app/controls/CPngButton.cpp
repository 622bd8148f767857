#include "app/controls/CPngButton.h"

#include <map>

CPngButton::~CPngButton() {
    if (GtkWidget* widget = m_hWnd.Get()) {
        g_signal_handlers_disconnect_by_data(widget, this);
    }
}

GtkWidget* CPngButton::Create(int x, int y, int width, int height, GtkWidget* parent, int id,
                              int normal, int pressed, int hover, int disabled) {
    // States often show the same image: each one is decoded once, on the window's way
    // to its first show.
    std::map<int, const PngImage*> decoded;
    const auto load = [&decoded](int id, PngImage& image) {
        if (const auto found = decoded.find(id); found != decoded.end()) {
            image.reset(*found->second ? cairo_surface_reference(found->second->get()) : nullptr);
        } else {
            image = LoadPngFromResource(id);
            decoded.emplace(id, &image);
        }
    };
    load(normal, m_pImgNormal);
    load(pressed, m_pImgPressed);
    load(hover, m_pImgHover);
    load(disabled, m_pImgDisabled);
    m_nWidth = width;
    m_nHeight = height;
    GtkWidget* widget = m_hWnd.Create(x, y, width, height, parent, id,
                                      [this](cairo_t* cr, int, int) { DrawStateImage(cr); });
    if (!widget) {
        return nullptr;
    }
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                      GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(widget, "enter-notify-event", G_CALLBACK(OnEnter), this);
    g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(widget, "notify::sensitive", G_CALLBACK(OnSensitive), this);
    return widget;
}

void CPngButton::SetClickHandler(std::function<void()> onClick) { m_fnOnClick = std::move(onClick); }

void CPngButton::DrawStateImage(cairo_t* cr) const {
    const PngImage* images[] = {&m_pImgNormal, &m_pImgPressed, &m_pImgHover, &m_pImgDisabled};
    cairo_surface_t* image = images[static_cast<int>(m_state.Image())]->get();
    if (!image) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, m_nWidth, m_nHeight);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void CPngButton::Repaint(bool needed) {
    if (needed) {
        m_hWnd.Repaint();
    }
}

// Double and triple presses are ignored: the plain presses that come with them already
// count, so a double click is two presses and two releases.
gboolean CPngButton::OnButtonPress(GtkWidget*, GdkEventButton* event, CPngButton* self) {
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        self->Repaint(self->m_state.OnButtonDown());
    }
    return FALSE;
}

gboolean CPngButton::OnButtonRelease(GtkWidget*, GdkEventButton* event, CPngButton* self) {
    if (event->button != GDK_BUTTON_PRIMARY) {
        return FALSE;
    }
    const bool repaint = self->m_state.OnButtonUp();
    if (self->m_fnOnClick) {
        self->m_fnOnClick();
    }
    // The action may have closed the window and with it the widget.
    self->Repaint(repaint);
    return FALSE;
}

gboolean CPngButton::OnMotion(GtkWidget*, GdkEventMotion*, CPngButton* self) {
    self->Repaint(self->m_state.OnMouseMove());
    return FALSE;
}

// The pointer's arrival is its first move over the button; a crossing that a grab's end
// causes is none, so a release keeps the normal image until the pointer moves.
gboolean CPngButton::OnEnter(GtkWidget*, GdkEventCrossing* event, CPngButton* self) {
    if (event->mode == GDK_CROSSING_NORMAL) {
        self->Repaint(self->m_state.OnMouseMove());
    }
    return FALSE;
}

gboolean CPngButton::OnLeave(GtkWidget*, GdkEventCrossing*, CPngButton* self) {
    self->Repaint(self->m_state.OnMouseLeave());
    return FALSE;
}

void CPngButton::OnSensitive(GtkWidget* widget, GParamSpec*, CPngButton* self) {
    self->Repaint(self->m_state.OnEnable(gtk_widget_get_sensitive(widget)));
}
