// RAII for GLib signal handlers and sources.
#pragma once

#include <glib-object.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

// One connected signal handler. The destructor disconnects it, but only if the instance is still
// alive (checked through a weak reference), so owners may die before or after the instance.
class SignalConnection {
 public:
  // kAfter runs the handler after the signal's default handler (g_signal_connect_after).
  enum Order { kBefore, kAfter };

  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                   Order order = kBefore)
      : instance_(instance),
        id_(g_signal_connect_data(instance, signal, handler, data, nullptr,
                                  order == kAfter ? G_CONNECT_AFTER : GConnectFlags{})) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    disconnect();
    instance_ = std::move(other.instance_);
    id_ = std::exchange(other.id_, 0);
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (id_ == 0) return;
    if (auto instance = instance_.lock<GObject>()) g_signal_handler_disconnect(instance.get(), id_);
    id_ = 0;
  }

 private:
  WeakObjectRef instance_;
  gulong id_ = 0;
};

// One GLib source on the default main context, removed by the destructor unless release() said
// it is gone already (its callback returned G_SOURCE_REMOVE).
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    reset();
    id_ = std::exchange(other.id_, 0);
    return *this;
  }
  ~SourceId() { reset(); }

  // Whether a source is held.
  bool active() const { return id_ != 0; }
  // Forget the source without removing it: call from its callback before it returns
  // G_SOURCE_REMOVE.
  void release() { id_ = 0; }
  void reset() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0));
  }

 private:
  guint id_ = 0;
};

// A timeout source on the default main context that calls callback(data) at due, a time on the
// steady clock (at once when due has passed), rounded up to whole milliseconds.
inline SourceId timeout_at(std::chrono::steady_clock::time_point due, GSourceFunc callback,
                           gpointer data) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(due - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
  return SourceId(g_timeout_add(static_cast<guint>(wait.count()), callback, data));
}

}  // namespace vc::shell::gtk
