// Keeps every redraw of a window's web view whole, so that an area another window uncovers is
// drawn again as it was.
//
// Why: while the engine composites the page (its hardware-acceleration policy lets it), it draws
// the page into the window from its last frame; asked to draw only a part of the view (the clip of
// a partial redraw), it draws instead the rows of that part's mirror image about the view's middle
// row (as if it counted rows from the bottom), and the clip cuts those away. The part keeps the
// window's background, except where it overlaps its own mirror image. A draw of the whole view is
// right. GTK redraws a part only when a part was invalidated: on a desktop without a compositor,
// that is every area another window uncovers (the X server's Expose), and the area stayed stale,
// its text wiped, until the page next drew itself. A bare GtkWindow holding only a web view does
// the same; with compositing off the engine draws parts right. The layout around the view (bars,
// the find bar's strip) plays no part.
//
// So the window's invalidate handler (gdk_window_set_invalidate_handler, which may change the
// region it is given) grows every invalid region that touches the view to the view's whole area
// before GTK paints it: the frame that draws the uncovered area draws the whole view, once. The
// page's own frames already redraw the whole view, so they cost nothing more. Under the policy
// never to composite, redraws stay as GTK asks for them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

class WholeViewRepaint {
 public:
  // window: the top-level window that holds view; both must outlive this object. Nothing happens
  // until the window is realized (realized()).
  WholeViewRepaint(GtkWindow* window, WebKitWebView* view);
  WholeViewRepaint(const WholeViewRepaint&) = delete;
  WholeViewRepaint& operator=(const WholeViewRepaint&) = delete;
  ~WholeViewRepaint();

  // From the window's "realize" (after its default handler, so that its GdkWindow exists): puts
  // the handler on the window's GdkWindow. UI thread only.
  void realized();

  // The handler's work: grows region (in the window's coordinates) to the view's whole area if it
  // touches any of it.
  void grow(cairo_region_t* region) const;

 private:
  GtkWindow* window_;    // (transfer none): owned by the host
  WebKitWebView* view_;  // (transfer none): owned by the host
  // (transfer none): the window's GdkWindow since the last realize, the key of this object's
  // handler; weakly seen too, as it may go before this object.
  GdkWindow* gdk_window_ = nullptr;
  WeakObjectRef weak_gdk_window_;
};

}  // namespace vc::shell::gtk
