// Bars that sit above a window's web view (the download bar): the view is placed in a vertical
// box, once, before its window is shown, so bars can be added above it later without moving it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vc::shell::gtk {

// Puts the view into a vertical box in its parent's place, unless its parent is a box already.
// Call before the window is realised. UI thread.
void prepare_view_bars(WebKitWebView* view);

// Shows bar above the view, in place of the bar previously shown under the same key (which is
// destroyed). The box owns the bar. UI thread.
// key: a static string; bars are told apart by its address.
void show_view_bar(WebKitWebView* view, const char* key, GtkWidget* bar);

}  // namespace vc::shell::gtk
