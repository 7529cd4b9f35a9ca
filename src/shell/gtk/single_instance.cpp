#include "src/shell/gtk/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

void on_activate(GApplication*, gpointer instance) noexcept {
  static_cast<SingleInstance*>(instance)->activate();
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& app_id,
                                                      std::function<void()> activated) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance);
  instance->activated_ = std::move(activated);
  // (transfer full)
  instance->application_ = GObjectRef<GtkApplication>::adopt(
      gtk_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* application = G_APPLICATION(instance->application_.get());
  instance->activate_ =
      SignalConnection(application, "activate", G_CALLBACK(on_activate), instance.get());
  // NOTE: registering asks the bus for the name and waits for its answer (a few milliseconds, on
  // a bus that is there). Without a session bus GApplication goes on as the only instance it
  // knows of; the profile lock then keeps a second process away.
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_printerr("vellumcove: could not register on the session bus, so a second start will not "
               "find this one there: %s\n", error->message);
    return instance;
  }
  if (!g_application_get_is_remote(application)) return instance;
  // Another process has the name: it shows its window. The call is sent without waiting for
  // an answer, so it is flushed before this process ends.
  g_application_activate(application);
  if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {  // (transfer none)
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return nullptr;
}

web::Result<ProfileLock, StartRefusal> ProfileLock::take(const std::string& folder) {
  g_autofree char* path = g_build_filename(folder.c_str(), "vellumcove.lock", nullptr);
  const auto unusable = [&](const char* reason) {
    return web::fail(StartRefusal{StartRefusalKind::kProfileUnusable,
                                  std::string(path) + " " + reason});
  };
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return unusable((std::string("cannot be made: ") + g_strerror(errno)).c_str());
  }
  // No following a symbolic link, no blocking on a FIFO: the file is only ever locked, never
  // read or written.
  const int fd =
      open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    return unusable(errno == ELOOP ? "is a symbolic link"
                                   : (std::string("cannot be opened: ") + g_strerror(errno)).c_str());
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return unusable("is not a regular file");
  }
  // flock: held by this open file, released when the process ends, and not passed to the
  // engine's processes (close-on-exec).
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      return web::fail(StartRefusal{StartRefusalKind::kProfileInUse, folder});
    }
    return unusable((std::string("cannot be locked: ") + g_strerror(error)).c_str());
  }
  return ProfileLock(fd);
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) close(fd_);
}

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
