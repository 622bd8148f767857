// The launcher's skinned push button: shows one of four PNG resources by its state
// (normal, pressed, hover, disabled; see PngButtonState) at the image's own size in its
// top-left corner, and runs its click action at every left-button release that reaches
// it, also one outside the button after a press on it. A double click is two clicks.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "app/controls/ControlWidget.h"
#include "app/controls/logic/PngButtonState.h"
#include "app/controls/PngResource.h"

class CPngButton {
public:
    CPngButton() = default;
    CPngButton(const CPngButton&) = delete;
    CPngButton& operator=(const CPngButton&) = delete;
    ~CPngButton();

    // Loads the four images (a missing one draws nothing in its state) and puts a
    // width x height button at (x, y) of `parent`, which must be a GtkFixed. The widget
    // is named after `id`. Returns the widget, or null when none was created.
    GtkWidget* Create(int x, int y, int width, int height, GtkWidget* parent, int id,
                      int normal, int pressed, int hover, int disabled);

    // Replaces the click action; the owner sets it before Create. The action may close
    // the window (and so destroy the widget) but must not delete the button.
    void SetClickHandler(std::function<void()> onClick);

    // The button's widget; null before Create and once the widget is destroyed.
    GtkWidget* GetWidget() const { return m_hWnd.Get(); }
    PngButtonImage GetImage() const { return m_state.Image(); }

    // Paints the state's image at (0, 0), clipped to the button's size.
    void DrawStateImage(cairo_t* cr) const;

private:
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, CPngButton* self);
    static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, CPngButton* self);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, CPngButton* self);
    static gboolean OnEnter(GtkWidget* widget, GdkEventCrossing* event, CPngButton* self);
    static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, CPngButton* self);
    static void OnSensitive(GtkWidget* widget, GParamSpec* spec, CPngButton* self);

    void Repaint(bool needed);

    ControlWidget m_hWnd;
    int m_nWidth = 0;
    int m_nHeight = 0;
    PngImage m_pImgNormal;
    PngImage m_pImgPressed;
    PngImage m_pImgHover;
    PngImage m_pImgDisabled;
    PngButtonState m_state;
    std::function<void()> m_fnOnClick;
};
