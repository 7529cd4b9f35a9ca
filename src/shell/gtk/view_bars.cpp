#include "src/shell/gtk/view_bars.h"

namespace vc::shell::gtk {
namespace {

// Whether the pointer is over widget, which has no window of its own: its allocation is in the
// coordinates of the window it draws on.
bool pointer_on(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);  // (transfer none)
  if (!window || !gtk_widget_get_mapped(widget)) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));  // (none)
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;  // (transfer none)
  if (!pointer) return false;
  int x = 0;
  int y = 0;
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  GtkAllocation area{};
  gtk_widget_get_allocation(widget, &area);
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

}  // namespace

ViewBars::ViewBars(GtkWidget* content)
    : box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), box_alive_(box_) {
  gtk_box_pack_end(GTK_BOX(box_), content, TRUE, TRUE, 0);
}

void ViewBars::show(ViewBar kind, GtkWidget* bar, bool closes_by_itself) {
  auto box = box_alive_.lock<GtkWidget>();
  if (!box) {
    // The window is gone, and its box with it: the bar is dropped.
    g_object_ref_sink(bar);
    g_object_unref(bar);
    return;
  }
  // The bar shown before as this kind goes.
  remove(kind);
  // Below the bars of the kinds before this one that are still there.
  int position = 0;
  for (const auto& [shown_kind, other] : shown_) {
    if (shown_kind < kind && other.bar.lock<GtkWidget>()) ++position;
  }
  Shown& shown = shown_[kind];
  shown.bars = this;
  shown.kind = kind;
  shown.bar = WeakObjectRef(bar);
  gtk_box_pack_start(GTK_BOX(box.get()), bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box.get()), bar, position);
  gtk_widget_show_all(bar);
  if (closes_by_itself) {
    shown.timeout.emplace(BarTimeout::Clock::now());
    arm(shown);
  }
}

void ViewBars::arm(Shown& shown) {
  shown.timer = timeout_at(shown.timeout->due(), &ViewBars::on_look, &shown);
}

void ViewBars::look(ViewBar kind) {
  Shown& shown = shown_[kind];
  shown.timer.release();
  auto bar = shown.bar.lock<GtkWidget>();
  if (!bar || !shown.timeout) return;  // closed by the user meanwhile
  if (shown.timeout->look(BarTimeout::Clock::now(), pointer_on(bar.get()))) {
    shown.timeout.reset();
    gtk_widget_destroy(bar.get());
    return;
  }
  arm(shown);
}

gboolean ViewBars::on_look(gpointer data) noexcept {
  auto* shown = static_cast<Shown*>(data);
  shown->bars->look(shown->kind);
  return G_SOURCE_REMOVE;
}

void ViewBars::remove(ViewBar kind) {
  auto found = shown_.find(kind);
  if (found == shown_.end()) return;
  // The node stays (a timer may point at it), its timer goes.
  Shown& shown = found->second;
  shown.timer.reset();
  shown.timeout.reset();
  // The box drops its reference.
  if (auto bar = shown.bar.lock<GtkWidget>()) gtk_widget_destroy(bar.get());
  shown.bar = WeakObjectRef();
}

}  // namespace vc::shell::gtk
