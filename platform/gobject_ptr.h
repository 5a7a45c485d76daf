// RAII owners for GLib, GObject and WebKit handles.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace niral::platform {

// A unique_ptr never passes null to its deleter, so this check only matters for direct calls.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
// Owns one reference and drops it on destruction; wrap only a reference the holder already owns.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Frees GLib-allocated memory such as strings from g_strdup or g_filename_to_uri.
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace niral::platform
