#include "src/shell/gtk/view_bars.h"

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {
namespace {

// The data key under which a bar remembers its own key.
constexpr char kBarKey[] = "vc-view-bar-key";

}  // namespace

void prepare_view_bars(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* parent = gtk_widget_get_parent(widget);  // (transfer none)
  if (!parent || GTK_IS_BOX(parent)) return;
  // Our reference keeps the view alive while it has no parent.
  auto keep = GObjectRef<WebKitWebView>::retain(view);
  gtk_container_remove(GTK_CONTAINER(parent), widget);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), widget, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(parent), box);
}

void show_view_bar(WebKitWebView* view, const char* key, GtkWidget* bar) {
  GtkWidget* box = gtk_widget_get_parent(GTK_WIDGET(view));  // (transfer none)
  if (!GTK_IS_BOX(box)) {
    // NOTE: only a view whose bars were prepared gets them; the bar is dropped otherwise.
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
