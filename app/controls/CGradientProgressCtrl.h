// A progress bar that paints itself: colour bands from the start colour toward the end
// colour up to the position (see GradientBands), the background colour past them, an
// optional centred percent text; a grey field when the position is out of range.
#pragma once

#include <gtk/gtk.h>

#include "app/controls/logic/ColorRef.h"
#include "app/controls/ControlWidget.h"

class CGradientProgressCtrl {
public:
    // Puts a width x height bar at (x, y) of `parent`, a GtkFixed; shown, horizontal
    // unless `vertical` (then it fills from the top). Null when parent is no GtkFixed.
    GtkWidget* Create(int x, int y, int width, int height, GtkWidget* parent, int id,
                      bool vertical = false);
    GtkWidget* GetWidget() const { return m_hWnd.Get(); }

    // Sets both bounds (upper above zero) and moves the position to the lower one.
    void SetRange(int lower, int upper);
    // Sets the position and repaints.
    void SetPos(int pos);
    // The position as a progress window holds it: the last one set, within the range.
    int GetPos() const;

    // These take effect at the next repaint.
    void SetStartColor(COLORREF colour) { m_clrStart = colour; }
    void SetEndColor(COLORREF colour) { m_clrEnd = colour; }
    void SetBkColor(COLORREF colour) { m_clrBackground = colour; }
    void ShowPercent(bool show) { m_bShowPercent = show; }

    // Paints the whole bar of the given size.
    void OnPaint(cairo_t* cr, int width, int height) const;
    // Paints the bands and the background part of a width x height bar filled to
    // `extent`, through an off-screen group.
    void DrawGradient(cairo_t* cr, int width, int height, int extent, bool vertical) const;

private:
    ControlWidget m_hWnd;
    bool m_bVertical = false;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    COLORREF m_clrStart = RGB(255, 0, 0);
    COLORREF m_clrEnd = RGB(0, 0, 255);
    COLORREF m_clrBackground = RGB(0, 0, 0);
    COLORREF m_clrText = RGB(255, 255, 255);
    bool m_bShowPercent = false;
};
