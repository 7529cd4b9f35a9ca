// The origin bar's widget: a thin row above the view (origin_bar.h says when it shows and what it
// says) with the way back to the app first, where desktop browsers put it, then the page's origin
// and the note. Nothing in it takes the keyboard focus from the page: a click on its button leaves
// the focus where it was.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "src/shell/origin_bar.h"

namespace vc::shell::gtk {

// A new bar (floating: ViewBars takes it) for bar, whose kind is kShown. product_name names the
// app on its button ("Back to Vellumcove"); back runs when the button is clicked and goes with the
// bar. UI thread.
GtkWidget* make_origin_bar(const OriginBar& bar, const std::string& product_name,
                           std::function<void()> back);

}  // namespace vc::shell::gtk
