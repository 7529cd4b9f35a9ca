#include "src/shell/gtk/whole_view_repaint.h"

#include <unordered_map>

namespace vc::shell::gtk {
namespace {

// The invalidate handler gets no user data: it finds the object of its window here. UI thread
// only; an object is in it from realized() until it dies.
std::unordered_map<GdkWindow*, const WholeViewRepaint*>& repaints() {
  static std::unordered_map<GdkWindow*, const WholeViewRepaint*> by_window;
  return by_window;
}

// Drops the entry of window if it is still object's: a GdkWindow gone may leave its address to
// another window's.
void forget(GdkWindow* window, const WholeViewRepaint* object) {
  const auto found = repaints().find(window);
  if (found != repaints().end() && found->second == object) repaints().erase(found);
}

void on_invalidate(GdkWindow* window, cairo_region_t* region) noexcept {
  const auto found = repaints().find(window);
  if (found != repaints().end()) found->second->grow(region);
}

}  // namespace

WholeViewRepaint::WholeViewRepaint(GtkWindow* window, WebKitWebView* view)
    : window_(window), view_(view) {}

WholeViewRepaint::~WholeViewRepaint() {
  if (!gdk_window_) return;
  forget(gdk_window_, this);
  // The GdkWindow goes when the window is unrealized, usually before this object: only one still
  // there gives the handler back.
  if (auto alive = weak_gdk_window_.lock<GdkWindow>()) {
    gdk_window_set_invalidate_handler(alive.get(), nullptr);
  }
}

void WholeViewRepaint::realized() {
  if (gdk_window_) forget(gdk_window_, this);
  // (transfer none): the window's own, until it is unrealized.
  gdk_window_ = gtk_widget_get_window(GTK_WIDGET(window_));
  weak_gdk_window_ = WeakObjectRef(gdk_window_);
  repaints()[gdk_window_] = this;
  gdk_window_set_invalidate_handler(gdk_window_, on_invalidate);
}

void WholeViewRepaint::grow(cairo_region_t* region) const {
  GtkWidget* view = GTK_WIDGET(view_);
  if (!gtk_widget_is_drawable(view)) return;
  // Under this policy the engine never composites, and draws parts right from its own copy of
  // the page: partial redraws stay partial, as they are cheaper. (transfer none): the view's.
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (webkit_settings_get_hardware_acceleration_policy(settings) ==
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
    return;
  }
  // The view's area in the window's coordinates: the window's own allocation starts at the origin
  // of its GdkWindow.
  cairo_rectangle_int_t area{};
  if (!gtk_widget_translate_coordinates(view, GTK_WIDGET(window_), 0, 0, &area.x, &area.y)) return;
  area.width = gtk_widget_get_allocated_width(view);
  area.height = gtk_widget_get_allocated_height(view);
  if (cairo_region_contains_rectangle(region, &area) == CAIRO_REGION_OVERLAP_PART) {
    cairo_region_union_rectangle(region, &area);
  }
}

}  // namespace vc::shell::gtk
