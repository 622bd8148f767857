// A transparent label: draws only the glyphs of its text, white, in "微软雅黑" (or the
// system's CJK fallback for it) with a 20-pixel character cell at weight 500, left and
// top aligned, a line per line break, clipped to its box. "&" marks a mnemonic (see
// MnemonicText). Whatever lies beneath shows between the glyphs.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/controls/logic/ColorRef.h"
#include "app/controls/ControlWidget.h"

class CStaticEx {
public:
    // Puts a shown width x height label with `text` at (x, y) of `parent`, a GtkFixed.
    // Null when parent is no GtkFixed.
    GtkWidget* Create(std::string text, int x, int y, int width, int height, GtkWidget* parent,
                      int id);
    GtkWidget* GetWidget() const { return m_hWnd.Get(); }

    // Replaces the text and repaints.
    void SetWindowText(std::string text);
    const std::string& GetWindowText() const { return m_strText; }

    // Paints the text into a width x height box at (0, 0).
    void OnPaint(cairo_t* cr, int width, int height) const;

    // The label's font for `context`, made anew for each paint; the caller frees it.
    static PangoFontDescription* CreateFont(PangoContext* context);

private:
    ControlWidget m_hWnd;
    std::string m_strText;
    COLORREF m_clrText = RGB(255, 255, 255);
};
