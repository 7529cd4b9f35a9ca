#include "src/shell/gtk/wayland_display.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vc::shell::gtk {
namespace {

// "." or ".." as a component would let a prefix test pass for a path that leads elsewhere.
bool has_dot_component(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    if (component == "." || component == "..") return true;
    start = end + 1;
  }
  return false;
}

// The WAYLAND_DISPLAY the shell was given, where it changed it; written once before any launch.
std::optional<std::string>& given_display() {
  static std::optional<std::string> given;
  return given;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

WaylandDisplayPlan plan_wayland_display(std::string_view display, std::string_view runtime_dir) {
  using Action = WaylandDisplayPlan::Action;
  runtime_dir = without_trailing_slashes(runtime_dir);
  if (!display.starts_with('/') || !runtime_dir.starts_with('/')) return {Action::kKeep, {}};
  if (display.size() > runtime_dir.size() + 1 && display.starts_with(runtime_dir) &&
      display[runtime_dir.size()] == '/' && !has_dot_component(display) &&
      !has_dot_component(runtime_dir)) {
    std::string_view rest = display.substr(runtime_dir.size());
    while (rest.starts_with('/')) rest.remove_prefix(1);
    if (!rest.empty()) return {Action::kRelative, std::string(rest)};
  }
  return {Action::kLink, std::string(display)};
}

WaylandDisplayLink::WaylandDisplayLink(std::string folder, std::string link, std::string name)
    : folder_(std::move(folder)), link_(std::move(link)), name_(std::move(name)) {}

WaylandDisplayLink::WaylandDisplayLink(WaylandDisplayLink&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      link_(std::exchange(other.link_, {})),
      name_(std::exchange(other.name_, {})) {}

WaylandDisplayLink& WaylandDisplayLink::operator=(WaylandDisplayLink&& other) noexcept {
  // The old link goes with `other`.
  std::swap(folder_, other.folder_);
  std::swap(link_, other.link_);
  std::swap(name_, other.name_);
  return *this;
}

WaylandDisplayLink::~WaylandDisplayLink() {
  if (!link_.empty()) g_unlink(link_.c_str());
  if (!folder_.empty()) g_rmdir(folder_.c_str());
}

std::optional<WaylandDisplayLink> WaylandDisplayLink::make(const std::string& runtime_dir,
                                                            const std::string& socket) {
  // A fresh folder of a name no one else holds, readable by the user alone.
  g_autofree char* folder =
      g_build_filename(runtime_dir.c_str(), "vellumcove-wayland-XXXXXX", nullptr);
  if (!g_mkdtemp_full(folder, 0700)) {
    std::fprintf(stderr, "vellumcove: cannot make a folder in %s for the Wayland display: %s\n",
                 runtime_dir.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  // The link keeps the socket's own name, so that a look into the folder says what it is for.
  g_autofree char* base = g_path_get_basename(socket.c_str());
  g_autofree char* link = g_build_filename(folder, base, nullptr);
  g_autoptr(GFile) file = g_file_new_for_path(link);  // (transfer full)
  g_autoptr(GError) error = nullptr;
  if (!g_file_make_symbolic_link(file, socket.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "vellumcove: cannot link the Wayland display %s: %s\n", socket.c_str(),
                 error->message);
    g_rmdir(folder);
    return std::nullopt;
  }
  g_autofree char* folder_name = g_path_get_basename(folder);
  g_autofree char* name = g_build_filename(folder_name, base, nullptr);
  return WaylandDisplayLink(folder, link, name);
}

std::optional<WaylandDisplayLink> make_wayland_display_reachable() {
  const char* display = g_getenv("WAYLAND_DISPLAY");
  const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
  auto plan = plan_wayland_display(display ? display : "", runtime_dir ? runtime_dir : "");
  switch (plan.action) {
    case WaylandDisplayPlan::Action::kKeep:
      return std::nullopt;
    case WaylandDisplayPlan::Action::kRelative:
      given_display() = display;
      g_setenv("WAYLAND_DISPLAY", plan.name.c_str(), TRUE);
      return std::nullopt;
    case WaylandDisplayPlan::Action::kLink: {
      auto link = WaylandDisplayLink::make(runtime_dir, plan.name);
      // Without the link the name stays as it was: GTK still reaches the display, and the
      // engine's failure to start a web process says why.
      if (link) {
        given_display() = display;
        g_setenv("WAYLAND_DISPLAY", link->name().c_str(), TRUE);
      }
      return link;
    }
  }
  return std::nullopt;
}

GAppLaunchContext* new_launch_context() {
  GAppLaunchContext* context = g_app_launch_context_new();  // (transfer full)
  if (given_display()) g_app_launch_context_setenv(context, "WAYLAND_DISPLAY",
                                                   given_display()->c_str());
  return context;
}

}  // namespace vc::shell::gtk
