#include "src/shell/gtk/window_icon.h"

namespace vc::shell::gtk {

GObjectRef<GdkPixbuf> pixbuf_from_icon(const context::WindowIcon& icon) {
  // GdkPixbuf has no empty image; a 0 x 0 icon leaves the window without one.
  if (icon.width == 0 || icon.height == 0) return {};
  // The bytes are copied (4 KiB for the default icon): a window icon given through the builder
  // only has to outlive window creation, while GTK keeps the pixbuf as long as the window.
  // (transfer full)
  g_autoptr(GBytes) bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
  // GdkPixbuf's RGBA layout is ours: 8 bits per sample, straight alpha, rows top down; the rows
  // are packed, so the row stride is width * 4. (transfer full); the pixbuf refs the bytes.
  return GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
}

}  // namespace vc::shell::gtk
