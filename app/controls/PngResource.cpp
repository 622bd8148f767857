/*
 * Looks embedded resources up by a path built from the id and decodes them: PNGs through cairo's
 * stream reader, fed from the resource bytes, and icons through a memory stream to gdk-pixbuf.
 */
#include "app/controls/PngResource.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <cstring>
#include <string>

extern "C" GResource* velkar_resources_get_resource(void);

namespace {

struct BytesReader {
    const unsigned char* data;
    gsize left;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<BytesReader*>(closure);
    // A request for more than remains fails the whole decode instead of giving a short read.
    if (length > reader->left) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

GBytes* LookUp(const std::string& path) {
    return g_resource_lookup_data(velkar_resources_get_resource(), path.c_str(),
                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

}  // namespace

void CairoSurfaceRelease::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }

void PrepareResources() { velkar_resources_get_resource(); }

PngImage LoadPngFromResource(int id) {
    GBytes* bytes = LookUp(fmt::format("/velkar/png/{}", id));
    if (!bytes) {
        return nullptr;
    }
    gsize size = 0;
    BytesReader reader{static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size)), size};
    // cairo returns an error surface, not null, on failure; the status check below catches it, and
    // returning null destroys it through PngImage.
    PngImage image(cairo_image_surface_create_from_png_stream(ReadBytes, &reader));
    // The decoded surface holds its own pixels, so the resource bytes can go.
    g_bytes_unref(bytes);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return image;
}

PixbufPtr LoadIconFromResource(int id) {
    GBytes* bytes = LookUp(fmt::format("/velkar/icon/{}", id));
    if (!bytes) {
        return nullptr;
    }
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // Decoding errors are not reported; a resource that is no image gives a null icon.
    PixbufPtr icon(gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr));
    g_bytes_unref(bytes);
    return icon;
}
