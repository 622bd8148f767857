/*
 * Save and push a group; on destruction, pop it as source, paint, restore.
 */
#include "app/controls/CMYMemDC.h"

CMYMemDC::CMYMemDC(cairo_t* target) : m_pDestDC(target) {
    cairo_save(target);
    cairo_push_group(target);
}

CMYMemDC::~CMYMemDC() {
    cairo_pop_group_to_source(m_pDestDC);
    cairo_paint(m_pDestDC);
    cairo_restore(m_pDestDC);
}
