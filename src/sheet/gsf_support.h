#pragma once
// libgsf set-up and object lifetime, shared by the reader and the writer.

#include <glib-object.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace vantrel::sheet {

inline void EnsureGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Unrefs a GObject at the end of the scope.
template <typename T>
struct GObjectRef {
  T* p = nullptr;
  explicit GObjectRef(T* obj) : p(obj) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() {
    if (p) g_object_unref(p);
  }
};

}  // namespace vantrel::sheet
