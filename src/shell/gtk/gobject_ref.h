// Owning and weak references to GObjects. Every reference the backend keeps goes through these,
// and the constructor names the transfer annotation of the call that produced the pointer:
//
//   // webkit_website_data_manager_new: (transfer full), so we take over its one reference.
//   auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(
//       webkit_website_data_manager_new(…));
//   // webkit_web_context_get_cookie_manager: (transfer none), so we add a reference of our own.
//   auto cookies = GObjectRef<WebKitCookieManager>::retain(
//       webkit_web_context_get_cookie_manager(c));
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace vc::shell::gtk {

template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;

  // For a pointer returned with (transfer full): takes over the caller's reference.
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // For a pointer returned with (transfer none): adds a reference of our own.
  static GObjectRef retain(T* object) {
    return GObjectRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
  }

  GObjectRef(const GObjectRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectRef() { g_clear_object(&object_); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A GWeakRef that can be moved and shared: it sees an object without keeping it alive. Safe to
// read from any thread.
class WeakObjectRef {
 public:
  WeakObjectRef() = default;
  explicit WeakObjectRef(gpointer object) : ref_(new GWeakRef, &clear) {
    g_weak_ref_init(ref_.get(), object);
  }

  // A strong reference if the object is still alive, else an empty one.
  template <class T>
  GObjectRef<T> lock() const {
    if (!ref_) return {};
    // g_weak_ref_get: (transfer full).
    return GObjectRef<T>::adopt(static_cast<T*>(g_weak_ref_get(ref_.get())));
  }

 private:
  static void clear(GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  }
  std::shared_ptr<GWeakRef> ref_;
};

}  // namespace vc::shell::gtk
