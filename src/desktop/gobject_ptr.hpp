#pragma once

// Owning handles for GObject references.

#include <memory>

#include <glib-object.h>

namespace velmo::desktop {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns.
template <class T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

// Adds a reference of our own (sinking a floating one).
template <class T>
GObjectPtr<T> retain(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectPtr<T>(object);
}

}  // namespace velmo::desktop
