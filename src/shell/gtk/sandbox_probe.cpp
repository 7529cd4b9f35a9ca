#include "src/shell/gtk/sandbox_probe.h"

#include <glib.h>

#include <string>

namespace vc::shell::gtk {
namespace {

// The engine runs bubblewrap, and in the sandbox the proxy through which the web process reaches
// the session bus, from the paths it was built with (Debian's WebKitGTK: /usr/bin), and never
// looks them up on PATH; so neither does the probe.
constexpr char kBwrap[] = "/usr/bin/bwrap";
constexpr char kBusProxy[] = "/usr/bin/xdg-dbus-proxy";

// bubblewrap's first line of complaint, without its "bwrap: " prefix, kept short.
std::string first_line(const char* text) {
  std::string line = text ? text : "";
  line = line.substr(0, line.find('\n'));
  if (line.starts_with("bwrap: ")) line.erase(0, 7);
  if (line.size() > 300) line.resize(300);
  if (line.empty()) line = "it failed without saying why";
  return line;
}

}  // namespace

std::optional<StartRefusal> sandbox_probe() {
  if (!g_file_test(kBwrap, G_FILE_TEST_EXISTS)) {
    return StartRefusal{StartRefusalKind::kSandboxMissing, kBwrap};
  }
  // NOTE: the engine runs the proxy only where there is a session bus, which every desktop
  // session has; it is asked for everywhere, so the program behaves the same in every session.
  if (!g_file_test(kBusProxy, G_FILE_TEST_EXISTS)) {
    return StartRefusal{StartRefusalKind::kBusProxyMissing, kBusProxy};
  }
  // The namespaces of the engine's web process; the command inside is bubblewrap itself, which
  // is there for certain.
  const char* argv[] = {kBwrap,         "--unshare-uts", "--unshare-pid", "--unshare-net",
                        "--die-with-parent", "--ro-bind", "/",        "/",
                        "--",           kBwrap,          "--version",     nullptr};
  g_autofree char* errors = nullptr;
  gint wait_status = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                    nullptr, nullptr, nullptr, &errors, &wait_status, &error)) {
    return StartRefusal{StartRefusalKind::kSandboxCannotRun, error->message};
  }
  if (!g_spawn_check_wait_status(wait_status, nullptr)) {
    return StartRefusal{StartRefusalKind::kNamespacesRefused, first_line(errors)};
  }
  return std::nullopt;
}

}  // namespace vc::shell::gtk
