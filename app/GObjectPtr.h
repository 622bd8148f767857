// Owns one reference to a GObject, dropped when the owner goes.
#pragma once

#include <glib-object.h>

#include <memory>

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;
