#include "src/shell/gtk/view_bars.h"

namespace vc::shell::gtk {
namespace {

// The data key under which a bar remembers its own key.
constexpr char kBarKey[] = "vc-view-bar-key";
// The data key that marks the box of a window's bars.
constexpr char kBarsBox[] = "vc-view-bars-box";

// The box of the view's bars: the nearest ancestor marked as one, or null.
GtkWidget* bars_box(WebKitWebView* view) {
  for (GtkWidget* widget = gtk_widget_get_parent(GTK_WIDGET(view)); widget;
       widget = gtk_widget_get_parent(widget)) {  // (transfer none)
    if (g_object_get_data(G_OBJECT(widget), kBarsBox)) return widget;
  }
  return nullptr;
}

}  // namespace

GtkWidget* view_bars_box(GtkWidget* content) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_set_data(G_OBJECT(box), kBarsBox, GINT_TO_POINTER(TRUE));
  gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
  return box;
}

void show_view_bar(WebKitWebView* view, const char* key, GtkWidget* bar) {
  GtkWidget* box = bars_box(view);
  if (!box) {
    // NOTE: a view outside a window's layout (its window gone) gets no bars; the bar is dropped.
    g_object_ref_sink(bar);
    g_object_unref(bar);
    return;
  }
  // The bar shown before under this key goes; the box drops its reference.
  g_autoptr(GList) children =
      gtk_container_get_children(GTK_CONTAINER(box));  // (transfer container)
  for (GList* child = children; child; child = child->next) {
    if (g_object_get_data(G_OBJECT(child->data), kBarKey) == key) {
      gtk_widget_destroy(GTK_WIDGET(child->data));
    }
  }
  g_object_set_data(G_OBJECT(bar), kBarKey, const_cast<char*>(key));
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

}  // namespace vc::shell::gtk
