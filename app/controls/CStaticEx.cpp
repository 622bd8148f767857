/*
 * Draws the label anew on each paint. The stored text goes through MnemonicText, and a font is
 * built whose cell is kCellHeight pixels. The parsed byte ranges get a single underline, and the
 * result is drawn in the text colour from the box's top-left, clipped to the box.
 */
#include "app/controls/CStaticEx.h"

#include <pango/pangocairo.h>

#include "app/GObjectPtr.h"
#include "app/controls/logic/MnemonicText.h"

namespace {

// The face the texts were designed for first; where it is not installed, the Chinese
// texts take the system's CJK sans face.
constexpr const char* kFontFamilies = "微软雅黑,Noto Sans CJK SC,sans-serif";
// The target height, in pixels, of ascent plus descent.
constexpr double kCellHeight = 20.0;

}  // namespace

// The cell (ascent plus descent) is kCellHeight pixels, whichever face stands in.
PangoFontDescription* CStaticEx::CreateFont(PangoContext* context) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamilies);
    pango_font_description_set_weight(font, PANGO_WEIGHT_MEDIUM);
    // The face is first sized at 20 pixels so that its real cell can be measured.
    pango_font_description_set_absolute_size(font, kCellHeight * PANGO_SCALE);
    PangoFontMetrics* metrics =
        pango_context_get_metrics(context, font, pango_language_from_string("zh-cn"));
    // The cell comes in Pango units, that is, pixels times PANGO_SCALE.
    const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    // The size is scaled by target over measured cell. A face whose cell at 20 px is 25 px (25600
    // units) gets 20*1024*20480/25600 = 16384, that is 16 px, so its cell comes to about 20 px. A
    // zero cell keeps 20 px.
    if (cell > 0) {
        pango_font_description_set_absolute_size(font,
                                                 kCellHeight * kCellHeight * PANGO_SCALE * PANGO_SCALE / cell);
    }
    return font;
}

GtkWidget* CStaticEx::Create(std::string text, int x, int y, int width, int height,
                             GtkWidget* parent, int id) {
    m_strText = std::move(text);
    return m_hWnd.Create(x, y, width, height, parent, id,
                         [this](cairo_t* cr, int w, int h) { OnPaint(cr, w, h); });
}

void CStaticEx::SetWindowText(std::string text) {
    m_strText = std::move(text);
    m_hWnd.Repaint();
}

void CStaticEx::OnPaint(cairo_t* cr, int width, int height) const {
    const MnemonicText shown = MnemonicText::Parse(m_strText);
    // Nothing is drawn for an empty text, nor for one that parsing leaves empty.
    if (shown.text.empty()) {
        return;
    }
    const GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr));
    PangoFontDescription* font = CreateFont(pango_layout_get_context(layout.get()));
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    // The length is given in bytes, the same units as the underline offsets below.
    pango_layout_set_text(layout.get(), shown.text.c_str(), static_cast<int>(shown.text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    for (const MnemonicText::Underline& underline : shown.underlines) {
        PangoAttribute* attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        // Pango's indices are byte offsets into shown.text, so the ranges must fall on UTF-8
        // character bounds.
        attribute->start_index = static_cast<guint>(underline.begin);
        attribute->end_index = static_cast<guint>(underline.end);
        pango_attr_list_insert(attributes, attribute);
    }
    // The layout holds its own reference to the list, so the local one is dropped right after.
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);

    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, GetRValue(m_clrText) / 255.0, GetGValue(m_clrText) / 255.0,
                         GetBValue(m_clrText) / 255.0);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}
