#include "src/shell/gtk/view_bars.h"

namespace vc::shell::gtk {

ViewBars::ViewBars(GtkWidget* content)
    : box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), box_alive_(box_) {
  gtk_box_pack_end(GTK_BOX(box_), content, TRUE, TRUE, 0);
}

void ViewBars::show(ViewBar kind, GtkWidget* bar) {
  auto box = box_alive_.lock<GtkWidget>();
  if (!box) {
    // The window is gone, and its box with it: the bar is dropped.
    g_object_ref_sink(bar);
    g_object_unref(bar);
    return;
  }
  // The bar shown before as this kind goes; the box drops its reference.
  if (auto shown = shown_[kind].lock<GtkWidget>()) gtk_widget_destroy(shown.get());
  shown_[kind] = WeakObjectRef(bar);
  gtk_box_pack_start(GTK_BOX(box.get()), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

}  // namespace vc::shell::gtk
