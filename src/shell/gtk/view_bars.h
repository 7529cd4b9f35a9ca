// Bars that sit above a window's web view (the download bar): the window's layout is built once
// around a vertical box (view_bars_box) whose last child holds the view, so bars are added above
// it later without moving the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vc::shell::gtk {

// A vertical box holding content (the widget that holds the view) at its bottom, filling it; the
// window shows the box, and the view's bars go above content. UI thread.
GtkWidget* view_bars_box(GtkWidget* content);

// Shows bar above the view, in place of the bar previously shown under the same key (which is
// destroyed). The box owns the bar. UI thread.
// key: a static string; bars are told apart by its address.
void show_view_bar(WebKitWebView* view, const char* key, GtkWidget* bar);

}  // namespace vc::shell::gtk
