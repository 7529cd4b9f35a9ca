// Turning the layer's RGBA window icon into the pixbuf GTK shows as a window's icon (on X11 it
// becomes the window's _NET_WM_ICON).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "src/context/window_icon.h"
#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

// A pixbuf with an alpha channel holding a copy of the icon's pixels, or none for a 0 x 0 icon
// (gtk_window_set_icon takes none as "no icon"). The layer has already checked that the pixels
// are width * height * 4 bytes. UI thread only.
GObjectRef<GdkPixbuf> pixbuf_from_icon(const context::WindowIcon& icon);

}  // namespace vc::shell::gtk
