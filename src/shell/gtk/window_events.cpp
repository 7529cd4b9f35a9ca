#include "src/shell/gtk/window_events.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace vc::shell::gtk {
namespace {

gboolean on_drag_leave_settled(gpointer data) noexcept {
  static_cast<WindowEventSource*>(data)->drag_leave_settled();
  return G_SOURCE_REMOVE;
}

// Whether the drag offers a list of addresses (how file managers offer files).
bool offers_uri_list(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  // (transfer none): the list belongs to the context.
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

// Logical pixels to physical ones, rounded to whole pixels.
uint32_t physical(int logical, int scale) {
  return static_cast<uint32_t>(std::max(0, logical) * std::max(1, scale));
}

}  // namespace

WindowEventSource::WindowEventSource(GtkWindow* window, WebKitWebView* view,
                                     const WindowOptions& options,
                                     std::shared_ptr<std::atomic<uint64_t>> documents)
    : window_(window),
      view_(view),
      options_(options),
      documents_(std::move(documents)),
      theme_(desktop_theme()) {}

void WindowEventSource::emit(WindowEvent event) const {
  if (options_.on_window_event) options_.on_window_event(event);
}

PhysicalSize WindowEventSource::inner_size() const {
  int width = 0;
  int height = 0;
  // The size of the content area in logical pixels; the web view fills it.
  gtk_window_get_size(window_, &width, &height);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {physical(width, scale), physical(height, scale)};
}

Theme WindowEventSource::desktop_theme() const {
  // (transfer none)
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  g_autofree char* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // Dark variants of a theme are named "<theme>-dark" or "<theme>:dark" by convention.
  std::string name = theme_name ? theme_name : "";
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
  return dark ? Theme::kDark : Theme::kLight;
}

void WindowEventSource::configured() {
  const PhysicalSize size = inner_size();
  if (size_ != size) {
    size_ = size;
    emit({.kind = WindowEvent::Kind::kResized, .size = size});
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  const PhysicalPosition position{x * scale, y * scale};
  if (position_ != position) {
    position_ = position;
    emit({.kind = WindowEvent::Kind::kMoved, .position = position});
  }
}

void WindowEventSource::focus_changed(bool focused) {
  emit({.kind = focused ? WindowEvent::Kind::kFocused : WindowEvent::Kind::kBlurred});
}

gboolean WindowEventSource::delete_requested() {
  // TRUE stops the default handler, which would destroy the window.
  return options_.on_close_requested &&
         options_.on_close_requested() == CloseVerdict::kKeepOpen;
}

void WindowEventSource::scale_changed() {
  const PhysicalSize size = inner_size();
  size_ = size;
  emit({.kind = WindowEvent::Kind::kScaleChanged,
        .size = size,
        .scale_factor = static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)))});
}

void WindowEventSource::theme_setting_changed() {
  const Theme theme = desktop_theme();
  if (theme == theme_) return;
  theme_ = theme;
  emit({.kind = WindowEvent::Kind::kThemeChanged, .theme = theme});
}

void WindowEventSource::load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  ++*documents_;
  if (options_.on_document_committed) options_.on_document_committed();
}

PhysicalPosition WindowEventSource::view_position(int x, int y) const {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  return {x * scale, y * scale};
}

void WindowEventSource::drag_motion(GdkDragContext* context, int x, int y) {
  drag_position_ = view_position(x, y);
  if (context == drag_) {
    // Back over the view before a leave has settled: the drag goes on, no new enter.
    drag_leave_.reset();
    if (drag_entered_) emit({.kind = WindowEvent::Kind::kDragOver, .position = drag_position_});
    return;
  }
  if (drag_) {  // a new drag ends one whose leave has not settled yet
    drag_leave_.reset();
    finish_leave();
  }
  if (!offers_uri_list(context)) return;
  drag_ = context;
  drag_entered_ = false;
  drag_paths_.clear();
}

void WindowEventSource::drag_data_received(GdkDragContext* context, GtkSelectionData* data) {
  if (context != drag_ || drag_entered_) return;
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) {
    return;
  }
  // (transfer full)
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  for (char** uri = uris; uri && *uri; ++uri) {
    // (transfer full); NULL for addresses that are not local files
    g_autofree char* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path) drag_paths_.emplace_back(path);
  }
  drag_entered_ = true;
  emit({.kind = WindowEvent::Kind::kDragEnter, .position = drag_position_, .paths = drag_paths_});
}

void WindowEventSource::drag_left(GdkDragContext* context) {
  if (context != drag_) return;
  drag_leave_ = SourceId(g_idle_add(on_drag_leave_settled, this));
}

std::vector<std::string> WindowEventSource::drag_dropped(GdkDragContext* context, int x, int y) {
  if (context != drag_) return {};
  drag_leave_.reset();
  std::vector<std::string> paths;
  if (drag_entered_) {
    emit({.kind = WindowEvent::Kind::kDragDrop, .position = view_position(x, y),
          .paths = drag_paths_});
    paths = drag_paths_;
  }
  end_drag();
  return paths;
}

void WindowEventSource::drag_leave_settled() {
  drag_leave_.release();
  finish_leave();
}

void WindowEventSource::finish_leave() {
  if (drag_entered_) emit({.kind = WindowEvent::Kind::kDragLeave});
  end_drag();
}

void WindowEventSource::end_drag() {
  drag_leave_.reset();
  drag_ = nullptr;
  drag_entered_ = false;
  drag_paths_.clear();
}

void WindowEventSource::window_destroyed() {
  drag_leave_.reset();
  emit({.kind = WindowEvent::Kind::kDestroyed});
}

void present_window(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);  // (transfer none)
  if (!gtk_widget_get_visible(widget) || !gdk_window) return;
  if (gdk_window_get_state(gdk_window) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) {
    return;  // minimised or hidden: left as it is
  }
  if (gtk_window_is_active(window)) return;
  // Window managers refuse to raise a window for a request with an old or missing user time (focus
  // stealing prevention); the X server's current time counts as a fresh user action.
  guint32 time = GDK_CURRENT_TIME;
  if (GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
  gtk_window_present_with_time(window, time);
}

}  // namespace vc::shell::gtk
