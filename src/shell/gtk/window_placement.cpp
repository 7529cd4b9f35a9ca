#include "src/shell/gtk/window_placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gdk/gdkx.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "src/web/result.h"

namespace vc::shell::gtk {
namespace {

// The file's text, or nullopt when there is none. The file may be anything a local process put
// there: a symbolic link, a FIFO that would block a plain open, a device, or gigabytes; only a
// regular file of at most kMaxWindowStateBytes is read.
web::Result<std::optional<std::string>, std::string> read_state_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    if (errno == ELOOP) return web::fail(std::string("it is a symbolic link"));
    return web::fail(std::string(g_strerror(errno)));
  }
  std::string text;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return web::fail(std::string("it is not a regular file"));
  }
  // One byte more than allowed tells a file that is too long, whatever its size says.
  text.resize(kMaxWindowStateBytes + 1);
  size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = read(fd, text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return web::fail(std::string(g_strerror(error)));
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  close(fd);
  text.resize(filled);
  return std::optional<std::string>(std::move(text));
}

std::vector<Monitor> monitors_of(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);  // (transfer none)
    if (!monitor) continue;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0) continue;
    monitors.push_back({{area.x, area.y, static_cast<uint32_t>(area.width),
                         static_cast<uint32_t>(area.height)},
                        gdk_monitor_is_primary(monitor) != FALSE});
  }
  return monitors;
}

}  // namespace

WindowPlacement::WindowPlacement(GtkWindow* window, std::string path,
                                 const WindowOptions& options)
    : window_(window), path_(std::move(path)) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));  // (transfer none)
  positions_ = GDK_IS_X11_DISPLAY(display);
  std::optional<WindowState> remembered;
  auto text = read_state_file(path_);
  if (!text) {
    g_printerr("vellumcove: ignoring the window state in %s: %s\n", path_.c_str(),
               text.error().c_str());
  } else if (*text) {
    if (auto parsed = parse_window_state(**text); parsed) {
      remembered = *parsed;
    } else {
      g_printerr("vellumcove: ignoring the window state in %s: %s\n", path_.c_str(),
                 std::string(window_state_error_text(parsed.error())).c_str());
    }
  }
  if (remembered && !positions_) remembered->position.reset();
  const std::vector<Monitor> monitors = monitors_of(display);
  kept_ = place_window(remembered, monitors, options.inner_size, options.min_inner_size);
  gtk_window_set_default_size(window_, static_cast<gint>(kept_.size.width),
                              static_cast<gint>(kept_.size.height));
  // Before the window is mapped, a move is a position hint the window manager honours (on X11,
  // USPosition in WM_NORMAL_HINTS).
  if (kept_.position) gtk_window_move(window_, kept_.position->x, kept_.position->y);
  // Maximized on its first map; the size and position above are what unmaximizing gives back.
  if (kept_.maximized) gtk_window_maximize(window_);
}

void WindowPlacement::configured() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));  // (transfer none)
  if (!surface) return;
  const GdkWindowState state = gdk_window_get_state(surface);
  // A maximized, full-screen or tiled size belongs to the window manager, not to the window.
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) {
    return;
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  if (width > 0 && height > 0) {
    kept_.size = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  }
  if (positions_) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    kept_.position = LogicalPosition{x, y};
  }
}

void WindowPlacement::state_changed(GdkWindowState state) {
  kept_.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

void WindowPlacement::save() const {
  const std::string text = serialize_window_state(kept_);
  g_autofree char* folder = g_path_get_dirname(path_.c_str());
  g_autoptr(GError) error = nullptr;
  if (g_mkdir_with_parents(folder, 0700) != 0) {
    g_printerr("vellumcove: could not keep the window state in %s: %s\n", path_.c_str(),
               g_strerror(errno));
    return;
  }
  // A new file beside the old one, renamed over it: a crash leaves the old state or the new one,
  // and a symbolic link at the path is replaced, never followed.
  if (!g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    g_printerr("vellumcove: could not keep the window state in %s: %s\n", path_.c_str(),
               error->message);
  }
}

std::string window_state_path(const std::string& app_id, const std::string& label) {
  const bool plain = !label.empty() && label.size() <= 64 &&
                     std::all_of(label.begin(), label.end(), [](unsigned char c) {
                       return g_ascii_isalnum(c) || c == '-' || c == '_';
                     });
  if (!plain) return {};
  const std::string name = label + "-window.ini";
  g_autofree char* path =
      g_build_filename(g_get_user_state_dir(), app_id.c_str(), name.c_str(), nullptr);
  return path;
}

}  // namespace vc::shell::gtk
