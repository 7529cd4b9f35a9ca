// The desktop's document portal (org.freedesktop.portal.Documents on the session bus): a FUSE file
// system, normally at $XDG_RUNTIME_DIR/doc, through which single files and folders are handed to
// sandboxed processes. The engine's sandboxed web processes see none of the user's folders; the
// portal's mount point is bound, read-only, into their sandbox, and a folder the user picks is
// exported into it, so that the web process can list that folder, and nothing else of the user's.
// The engine reads picked files' content outside the web process, so single files need no export.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

class DocumentPortal : public std::enable_shared_from_this<DocumentPortal> {
 public:
  // Asks the portal for its mount point (the bus starts the portal if it can) and binds it,
  // read-only, into the context's sandbox. ready runs once, on the UI thread, when the answer (or
  // an error, or the call's time-out) is in; the context's first web process may start only
  // after it, as the sandbox takes no paths later. UI thread.
  static std::shared_ptr<DocumentPortal> share_with_sandbox(WebKitWebContext* context,
                                                            std::function<void()> ready);
  ~DocumentPortal();

  // Whether the web processes can see the portal's documents.
  bool shared() const { return !mount_point_.empty(); }

  // Exports folder (an absolute path) read-only for this session and answers, on the UI thread,
  // its path inside the portal (".../doc/<id>/<folder's name>"), or nothing when the portal is
  // not shared or refuses. done never runs after the portal object is gone. UI thread.
  void export_folder(const std::string& folder,
                     std::function<void(std::optional<std::string>)> done);

 private:
  struct Startup;
  struct Export;
  friend struct Startup;
  friend struct Export;
  DocumentPortal() = default;

  // Cancelled when the object goes, so no call answers into it.
  GObjectRef<GCancellable> cancellable_ = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  GObjectRef<GDBusConnection> bus_;
  std::string mount_point_;
};

}  // namespace vc::shell::gtk
