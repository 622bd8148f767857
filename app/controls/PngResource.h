// The launcher's embedded images, found by their numeric resource ids: PNG images under
// "/velkar/png/<id>" (134 the main picture, the button images) and the icon under
// "/velkar/icon/<id>" (132).
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/GObjectPtr.h"
#include "app/controls/PngImage.h"

using PixbufPtr = GObjectPtr<GdkPixbuf>;

// Sets the embedded images up. GLib does that at their first use, and not safely while
// another thread uses resources; call it on the UI thread before the loaders below run
// on other threads, which they then may, several at once.
void PrepareResources();

// PNG resource `id`, decoded; null when there is no such resource or it is no PNG.
PngImage LoadPngFromResource(int id);

// Icon resource `id` (a square PNG) for gtk_window_set_icon; null when missing.
PixbufPtr LoadIconFromResource(int id);
