// The desktop's document portal (org.freedesktop.portal.Documents on the session bus): a FUSE file
// system, normally at $XDG_RUNTIME_DIR/doc, through which single files and folders are handed to
// sandboxed processes. The engine's sandboxed web processes see none of the user's folders. The
// portal's view for this application (<mount point>/by-app/<application id>, which holds only the
// documents granted to that id) is bound, read-only, into their sandbox, and a folder the user
// picks is exported and granted to the id, read-only, so that the web process can list that
// folder and nothing else of the user's (nor the documents of other applications). The engine
// reads picked files' content outside the web process, so single files need no export.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class DocumentPortal : public std::enable_shared_from_this<DocumentPortal> {
 public:
  // Asks the portal for its mount point (the bus starts the portal if it can) and binds the
  // view of app_id (a reverse-domain application id), read-only, into the context's sandbox.
  // ready runs once, on the UI thread, when the answer or an error is in, or after half a second
  // without either (folder picking then stays off); the context's first web process may start
  // only after it, as the sandbox takes no paths later. UI thread.
  static std::shared_ptr<DocumentPortal> share_with_sandbox(WebKitWebContext* context,
                                                            std::string app_id,
                                                            std::function<void()> ready);
  ~DocumentPortal();

  // Whether the web processes can see the portal's documents.
  bool shared() const { return !app_view_.empty(); }

  // Exports folder (an absolute path) for this session, grants the application read access to it
  // and answers, on the UI thread, its path in the application's view
  // (".../doc/by-app/<application id>/<document>/<folder's name>"), or nothing when the portal is
  // not shared or refuses. done never runs after the portal object is gone. UI thread.
  void export_folder(const std::string& folder,
                     std::function<void(std::optional<std::string>)> done);

 private:
  struct Startup;
  struct Export;
  friend struct Startup;
  friend struct Export;
  DocumentPortal() = default;
  // Binds view (when not empty) into the sandbox and runs ready; only the first call acts.
  void end_startup(const std::string& view);

  // Cancelled when the object goes, so no call answers into it.
  GObjectRef<GCancellable> cancellable_ = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  GObjectRef<GDBusConnection> bus_;
  GObjectRef<WebKitWebContext> context_;
  std::string app_id_;
  std::function<void()> ready_;
  bool startup_over_ = false;
  // The bound on the first answer's wait, while it runs.
  SourceId wait_timer_;
  // The application's view in the portal, as bound into the sandbox; empty when not shared.
  std::string app_view_;
};

}  // namespace vc::shell::gtk
