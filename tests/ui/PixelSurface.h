// A cairo image surface for painting tests, read back pixel by pixel (unpremultiplied
// colour and alpha of one pixel).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <ostream>

// Channels range from 0 to 255. The defaulted == compares all four, so tests can EXPECT_EQ two
// pixels, and operator<< prints them when a check fails.
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
    bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "rgba(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

class PixelSurface {
public:
    PixelSurface(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_cr(cairo_create(m_surface)) {}
    // The context refers to the surface, so it is destroyed first.
    ~PixelSurface() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // Copying is deleted because two copies would destroy the same cairo objects twice.
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    cairo_t* Context() const { return m_cr; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const { return cairo_image_surface_get_width(m_surface); }
    int Height() const { return cairo_image_surface_get_height(m_surface); }

    Pixel At(int x, int y) const { return Read(m_surface, x, y); }

    // Works on any ARGB32 image surface. The flush pushes pending drawing into memory, and rows
    // are found by stride, not width times 4, because cairo may pad rows. Colour is
    // unpremultiplied with rounding: a premultiplied red of 128 at alpha 128 gives
    // (128*255+64)/128, which is 255. At alpha 0 the colour is reported as 0.
    static Pixel Read(cairo_surface_t* surface, int x, int y) {
        cairo_surface_flush(surface);
        const unsigned char* row = cairo_image_surface_get_data(surface) +
                                   static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
        // ARGB32 stores each pixel as a native-endian 32-bit word with alpha in the top byte, so
        // the pixel is read as a whole word.
        const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
        const int a = static_cast<int>(argb >> 24);
        const auto channel = [a](std::uint32_t value) {
            return a == 0 ? 0 : static_cast<int>((value & 0xFF) * 255 + a / 2) / a;
        };
        return {channel(argb >> 16), channel(argb >> 8), channel(argb), a};
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};
