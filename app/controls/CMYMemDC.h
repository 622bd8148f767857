// Off-screen drawing for one paint: what is drawn through it collects in a group the
// size of the target's clip box and reaches the target in one step when it is
// destroyed, so nothing shows half drawn. Lives on the stack for one drawing operation.
#pragma once

#include <cairo.h>

class CMYMemDC {
public:
    explicit CMYMemDC(cairo_t* target);
    ~CMYMemDC();
    CMYMemDC(const CMYMemDC&) = delete;
    CMYMemDC& operator=(const CMYMemDC&) = delete;

    // Draw here, in the target's coordinates.
    cairo_t* Get() const { return m_pDestDC; }

private:
    cairo_t* m_pDestDC;
};
