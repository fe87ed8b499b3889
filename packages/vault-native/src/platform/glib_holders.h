// Owning holders for the GLib and GIO objects the platform layer uses, so every object
// and error is released on every path.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gio/gio.h>

namespace tavo::vault::platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

template <class T>
using GObjectHolder = std::unique_ptr<T, GObjectUnref>;
using GErrorHolder = std::unique_ptr<GError, GErrorFree>;

// Collects a GError through the usual out-parameter and owns it afterwards.
class ErrorSlot {
 public:
  GError** out() { return &raw_; }
  GErrorHolder take() { return GErrorHolder(std::exchange(raw_, nullptr)); }
  ~ErrorSlot() {
    if (raw_ != nullptr) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
};

inline std::string message_of(const GErrorHolder& error, const char* fallback) {
  return error && error->message != nullptr ? std::string(error->message) : fallback;
}

}  // namespace tavo::vault::platform
