#include "src/shell/gtk/document_portal.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>

#include <utility>

namespace vc::shell::gtk {
namespace {

constexpr char kService[] = "org.freedesktop.portal.Documents";
constexpr char kPath[] = "/org/freedesktop/portal/documents";
constexpr char kInterface[] = "org.freedesktop.portal.Documents";
// Every call to the portal is answered within this bound or counts as failed.
constexpr int kCallTimeoutMs = 5000;
// The first window waits this long at most for the portal's first answer (a portal the bus has
// to start answers within about a tenth of that); a later answer leaves folder picking off for
// the session rather than holding the window back.
constexpr guint kStartupWaitMs = 500;
// AddFull flags: reuse the document of a folder exported before; export a folder as a folder (its
// whole tree). Without the persistent flag the document lasts as long as the portal runs.
constexpr guint32 kReuseExisting = 1 << 0;
constexpr guint32 kExportDirectory = 1 << 3;

// A cancelled call is the portal object's destruction: nothing of it may be touched then.
bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

struct DocumentPortal::Startup {
  std::weak_ptr<DocumentPortal> portal;

  // Ends start-up with the portal's answer: binds the application's view when the portal has one,
  // unless the portal object is gone or start-up ended without it.
  static void finish(std::unique_ptr<Startup> startup, const std::string& mount_point) {
    auto portal = startup->portal.lock();
    if (!portal) return;
    // The portal makes the view of any application id on first look.
    g_autofree char* view =
        mount_point.empty() ? nullptr
                            : g_build_filename(mount_point.c_str(), "by-app",
                                               portal->app_id_.c_str(), nullptr);
    portal->end_startup(view && g_file_test(view, G_FILE_TEST_IS_DIR) ? view : "");
  }

  static gboolean on_wait_over(gpointer data) noexcept {
    auto* waiting = static_cast<std::weak_ptr<DocumentPortal>*>(data);
    if (auto portal = waiting->lock(); portal && !portal->startup_over_) {
      portal->wait_timer_.release();  // this source ends with this call
      g_printerr("vellumcove: the document portal did not answer within %u ms, so folders cannot "
                 "be picked in this session\n",
                 kStartupWaitMs);
      portal->end_startup("");
    }
    return G_SOURCE_REMOVE;
  }

  static void on_mount_point(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Startup> startup(static_cast<Startup*>(data));
    g_autoptr(GError) error = nullptr;
    // (transfer full)
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (cancelled(error)) return;
    std::string mount_point;
    if (reply) {
      // (transfer none), owned by the reply.
      const char* path = nullptr;
      g_variant_get(reply, "(^&ay)", &path);
      if (path && g_path_is_absolute(path)) mount_point = path;
    } else {
      g_printerr("vellumcove: no document portal, so folders cannot be picked: %s\n",
                 error->message);
    }
    finish(std::move(startup), mount_point);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Startup> startup(static_cast<Startup*>(data));
    g_autoptr(GError) error = nullptr;
    // (transfer full)
    auto bus = GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, &error));
    if (cancelled(error)) return;
    auto portal = startup->portal.lock();
    if (!bus || !portal) {
      finish(std::move(startup), {});
      return;
    }
    portal->bus_ = bus;
    g_dbus_connection_call(bus.get(), kService, kPath, kInterface, "GetMountPoint", nullptr,
                           G_VARIANT_TYPE("(ay)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                           portal->cancellable_.get(), on_mount_point, startup.release());
  }
};

struct DocumentPortal::Export {
  std::weak_ptr<DocumentPortal> portal;
  std::string name;
  std::function<void(std::optional<std::string>)> done;

  static void on_added(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Export> call(static_cast<Export*>(data));
    g_autoptr(GError) error = nullptr;
    // (transfer full)
    g_autoptr(GVariant) reply = g_dbus_connection_call_with_unix_fd_list_finish(
        G_DBUS_CONNECTION(bus), nullptr, result, &error);
    if (cancelled(error)) return;
    auto portal = call->portal.lock();
    if (!portal) return;
    // (transfer container); the strings belong to the reply.
    g_autofree const char** ids = nullptr;
    if (reply) g_variant_get(reply, "(^a&sa{sv})", &ids, nullptr);
    if (!ids || !ids[0] || !ids[0][0] || std::string_view(ids[0]).find('/') != std::string::npos) {
      g_printerr("vellumcove: the document portal did not export the picked folder: %s\n",
                 error ? error->message : "no document");
      call->done(std::nullopt);
      return;
    }
    g_autofree char* path =
        g_build_filename(portal->app_view_.c_str(), ids[0], call->name.c_str(), nullptr);
    call->done(std::string(path));
  }
};

std::shared_ptr<DocumentPortal> DocumentPortal::share_with_sandbox(WebKitWebContext* context,
                                                                   std::string app_id,
                                                                   std::function<void()> ready) {
  std::shared_ptr<DocumentPortal> portal(new DocumentPortal);
  portal->context_ = GObjectRef<WebKitWebContext>::retain(context);
  portal->app_id_ = std::move(app_id);
  portal->ready_ = std::move(ready);
  g_bus_get(G_BUS_TYPE_SESSION, portal->cancellable_.get(), Startup::on_bus,
            new Startup{portal});
  portal->wait_timer_ = SourceId(g_timeout_add_full(
      G_PRIORITY_DEFAULT, kStartupWaitMs, Startup::on_wait_over,
      new std::weak_ptr<DocumentPortal>(portal),
      [](gpointer data) { delete static_cast<std::weak_ptr<DocumentPortal>*>(data); }));
  return portal;
}

DocumentPortal::~DocumentPortal() {
  g_cancellable_cancel(cancellable_.get());
}

void DocumentPortal::end_startup(const std::string& view) {
  if (startup_over_) return;
  startup_over_ = true;
  wait_timer_.reset();
  if (!view.empty()) {
    webkit_web_context_add_path_to_sandbox(context_.get(), view.c_str(), TRUE);
    app_view_ = view;
  }
  std::exchange(ready_, nullptr)();
}

void DocumentPortal::export_folder(const std::string& folder,
                                   std::function<void(std::optional<std::string>)> done) {
  g_autofree char* name = g_path_get_basename(folder.c_str());
  // The portal takes the folder as a descriptor that only names it (no access is opened). The
  // root folder has no name to show it under.
  int fd = shared() && g_path_is_absolute(folder.c_str()) && !g_str_equal(name, G_DIR_SEPARATOR_S)
               ? open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY)
               : -1;
  if (fd < 0) {
    done(std::nullopt);
    return;
  }
  // (transfer full); the list takes the descriptor over.
  g_autoptr(GUnixFDList) fds = g_unix_fd_list_new_from_array(&fd, 1);
  const char* permissions[] = {"read", nullptr};
  GVariant* arguments = g_variant_new("(@ahus^as)", g_variant_new_parsed("[@h 0]"),
                                      kReuseExisting | kExportDirectory, app_id_.c_str(),
                                      permissions);
  g_dbus_connection_call_with_unix_fd_list(
      bus_.get(), kService, kPath, kInterface, "AddFull", arguments, G_VARIANT_TYPE("(asa{sv})"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, fds, cancellable_.get(), Export::on_added,
      new Export{weak_from_this(), name, std::move(done)});
}

}  // namespace vc::shell::gtk
