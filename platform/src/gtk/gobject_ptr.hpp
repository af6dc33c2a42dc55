// Ownership of GObject references: one reference held, released with g_object_unref.
#pragma once

#include <glib-object.h>

#include <memory>

namespace platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace platform::gtk
