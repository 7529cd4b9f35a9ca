// Bars that sit above a window's web view (the origin bar, the download bar): the window's layout
// is built once around a vertical box whose last child holds the view, so bars are added above it
// later without moving the view. The window's host owns the one ViewBars of its window.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <optional>

#include "src/shell/gtk/bar_timeout.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

// The kinds of bar, top down in the order shown; a window shows at most one of each.
enum class ViewBar { kOrigin, kDownload };

class ViewBars {
 public:
  // Makes the box, holding content (the widget that holds the view) at its bottom, filling it;
  // the window shows box(). UI thread.
  explicit ViewBars(GtkWidget* content);
  ViewBars(const ViewBars&) = delete;
  ViewBars& operator=(const ViewBars&) = delete;

  GtkWidget* box() const { return box_; }

  // Shows bar above the view, in place of the bar of the same kind shown before (which is
  // destroyed), below the bars of kinds that come before it. The box takes the bar; once the
  // window is gone, the bar is dropped. closes_by_itself: the bar goes some seconds later unless
  // the pointer is on it (bar_timeout.h); otherwise it stays until it is closed. UI thread.
  void show(ViewBar kind, GtkWidget* bar, bool closes_by_itself = false);
  // Destroys the bar of that kind, if one is shown. UI thread.
  void remove(ViewBar kind);

 private:
  // The timer of a bar that closes by itself.
  void look(ViewBar kind);
  static gboolean on_look(gpointer shown) noexcept;

  struct Shown {
    ViewBars* bars = nullptr;
    ViewBar kind = ViewBar::kDownload;
    WeakObjectRef bar;
    std::optional<BarTimeout> timeout;
    SourceId timer;
  };
  void arm(Shown& shown);

  GtkWidget* box_;  // (transfer none): owned by the window it is added to
  WeakObjectRef box_alive_;
  std::map<ViewBar, Shown> shown_;  // nodes stay put: the timers point at them
};

}  // namespace vc::shell::gtk
