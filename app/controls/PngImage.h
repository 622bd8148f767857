// A decoded image: an ARGB32 image surface with premultiplied alpha, destroyed with its
// owner. Declared without cairo's header, so that owners of an image need not include it.
#pragma once

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const;
};
using PngImage = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
