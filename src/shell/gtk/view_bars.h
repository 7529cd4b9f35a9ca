// Bars that sit above a window's web view (the download bar): the window's layout is built once
// around a vertical box whose last child holds the view, so bars are added above it later without
// moving the view. The window's host owns the one ViewBars of its window.
#pragma once

#include <gtk/gtk.h>

#include <map>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

// The kinds of bar; a window shows at most one of each.
enum class ViewBar { kDownload };

class ViewBars {
 public:
  // Makes the box, holding content (the widget that holds the view) at its bottom, filling it;
  // the window shows box(). UI thread.
  explicit ViewBars(GtkWidget* content);
  ViewBars(const ViewBars&) = delete;
  ViewBars& operator=(const ViewBars&) = delete;

  GtkWidget* box() const { return box_; }

  // Shows bar above the view, in place of the bar of the same kind shown before (which is
  // destroyed). The box takes the bar; once the window is gone, the bar is dropped. UI thread.
  void show(ViewBar kind, GtkWidget* bar);

 private:
  GtkWidget* box_;  // (transfer none): owned by the window it is added to
  WeakObjectRef box_alive_;
  std::map<ViewBar, WeakObjectRef> shown_;
};

}  // namespace vc::shell::gtk
