/*
 * Paints the bar through ControlWidget's draw callback. An out-of-range position gives a grey
 * field. Otherwise the bands from GradientBands are drawn through an off-screen group up to the
 * extent that ProgressGeometry derives, with the optional percent text drawn over them directly.
 */
#include "app/controls/CGradientProgressCtrl.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "app/GObjectPtr.h"
#include "app/controls/CMYMemDC.h"
#include "app/controls/logic/GradientBands.h"
#include "app/controls/logic/ProgressGeometry.h"

namespace {

// Each channel of 0..255 is scaled to cairo's 0..1; for example, 105 becomes about 0.41 and 255
// becomes 1.0.
void SetSource(cairo_t* cr, COLORREF colour) {
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
                         GetBValue(colour) / 255.0);
}

void FillRect(cairo_t* cr, int left, int top, int right, int bottom, COLORREF colour) {
    SetSource(cr, colour);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
}

}  // namespace

GtkWidget* CGradientProgressCtrl::Create(int x, int y, int width, int height, GtkWidget* parent,
                                         int id, bool vertical) {
    m_bVertical = vertical;
    return m_hWnd.Create(x, y, width, height, parent, id,
                         [this](cairo_t* cr, int w, int h) { OnPaint(cr, w, h); });
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    // The position drops to the lower bound, so that a position from the old range does not paint
    // against the new one.
    m_nPos = lower;
}

void CGradientProgressCtrl::SetPos(int pos) {
    m_nPos = pos;
    m_hWnd.Repaint();
}

// The upper clamp bound is raised to lower when upper lies below it, so the result is then lower.
// With 0..100, a position of 130 gives 100 and -5 gives 0.
int CGradientProgressCtrl::GetPos() const { return std::clamp(m_nPos, m_nLower, std::max(m_nLower, m_nUpper)); }

void CGradientProgressCtrl::OnPaint(cairo_t* cr, int width, int height) const {
    if (IsProgressOutOfRange(m_nPos, m_nLower, m_nUpper)) {
        FillRect(cr, 0, 0, width, height, RGB(105, 105, 105));
        return;
    }
    // The length that is filled runs along the bar: the height when vertical, the width otherwise.
    // Only the position and upper bound enter here.
    const int extent = ProgressFilledExtent(m_nPos, m_nUpper, m_bVertical ? height : width);
    DrawGradient(cr, width, height, extent, m_bVertical);
    if (!m_bShowPercent) {
        return;
    }

    const std::string text = ProgressPercentText(m_nPos, m_nLower, m_nUpper);
    // A fresh layout for this cr on each paint; GObjectPtr releases it when the paint ends.
    const GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr));
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
    // The clip keeps the text inside the bar; the restore undoes both the clip and the text
    // colour.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    SetSource(cr, m_clrText);
    // The origin is centred by integer halves: a 200-wide bar with 30-wide text starts at x 85.
    // Text wider than the bar starts left of 0 and is clipped.
    cairo_move_to(cr, (width - textWidth) / 2, (height - textHeight) / 2);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

void CGradientProgressCtrl::DrawGradient(cairo_t* cr, int width, int height, int extent,
                                         bool vertical) const {
    // The group reaches cr only when memDC is destroyed at the end of this method, after every
    // band is filled.
    CMYMemDC memDC(cr);
    const GradientBands bands(m_clrStart, m_clrEnd);
    for (const GradientFill& fill :
         bands.Fills(vertical ? height : width, extent, m_clrBackground)) {
        // Bands reach one pixel past the far side; the background part stops at it.
        const int across = fill.background ? 0 : 1;
        if (vertical) {
            FillRect(memDC.Get(), 0, fill.from, width + across, fill.to, fill.colour);
        } else {
            FillRect(memDC.Get(), fill.from, 0, fill.to, height + across, fill.colour);
        }
    }
}
