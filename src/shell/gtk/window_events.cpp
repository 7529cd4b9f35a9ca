#include "src/shell/gtk/window_events.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace vc::shell::gtk {
namespace {

WindowEventSource* source(gpointer data) { return static_cast<WindowEventSource*>(data); }

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  source(data)->configured();
  return FALSE;  // let GTK handle it too
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  source(data)->focus_changed(true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  source(data)->focus_changed(false);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  return source(data)->delete_requested();
}

void on_scale(GObject*, GParamSpec*, gpointer data) noexcept { source(data)->scale_changed(); }

void on_theme_setting(GObject*, GParamSpec*, gpointer data) noexcept {
  source(data)->theme_setting_changed();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  source(data)->load_changed(event);
}

// Logical pixels to physical ones, rounded to whole pixels.
uint32_t physical(int logical, int scale) {
  return static_cast<uint32_t>(std::max(0, logical) * std::max(1, scale));
}

}  // namespace

WindowEventSource::WindowEventSource(GtkWindow* window, WebKitWebView* view,
                                     const WindowOptions& options)
    : window_(window), view_(view), options_(options), theme_(desktop_theme()) {
  configure_ = SignalConnection(window_, "configure-event", G_CALLBACK(on_configure), this);
  focus_in_ = SignalConnection(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  focus_out_ = SignalConnection(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  delete_ = SignalConnection(window_, "delete-event", G_CALLBACK(on_delete), this);
  scale_ = SignalConnection(window_, "notify::scale-factor", G_CALLBACK(on_scale), this);
  // (transfer none): the screen's settings live as long as the display.
  GtkSettings* settings = gtk_settings_get_default();
  prefer_dark_ = SignalConnection(settings, "notify::gtk-application-prefer-dark-theme",
                                  G_CALLBACK(on_theme_setting), this);
  theme_name_ = SignalConnection(settings, "notify::gtk-theme-name",
                                 G_CALLBACK(on_theme_setting), this);
  load_changed_ = SignalConnection(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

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
  if (event == WEBKIT_LOAD_COMMITTED && options_.on_document_committed) {
    options_.on_document_committed();
  }
}

void WindowEventSource::window_destroyed() {
  configure_.disconnect();
  focus_in_.disconnect();
  focus_out_.disconnect();
  delete_.disconnect();
  scale_.disconnect();
  prefer_dark_.disconnect();
  theme_name_.disconnect();
  load_changed_.disconnect();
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
