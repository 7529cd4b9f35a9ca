// Folder picking for file inputs with the webkitdirectory attribute: the engine asks for files the
// same way for every file input, so a page script (folder_input_clicks.js) says which kind of
// input was activated, and for a folder input the shell shows a native folder chooser; the engine
// then hands the page every file under the chosen folder. The engine lists the folder in the web
// process, which sees it through the document portal, exported read-only. Other file inputs get a
// native file chooser of the shell's, like the engine's own but one whose location field takes the
// keys typed as it slides in. Which kind of input was activated last is kept in a
// FolderInputState (folder_input_state.h) that each view's FolderPicking owns.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "src/shell/gtk/document_portal.h"
#include "src/shell/gtk/folder_input_state.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class FolderPicking {
 public:
  // Watches the activations of view's file inputs; before the view loads. portal: the session's
  // document portal, if any. view must outlive the object. UI thread. The host hands it the
  // view's "run-file-chooser".
  FolderPicking(WebKitWebView* view, std::weak_ptr<DocumentPortal> portal);
  ~FolderPicking();
  FolderPicking(const FolderPicking&) = delete;
  FolderPicking& operator=(const FolderPicking&) = delete;

  // Engine-facing entry points for the trampolines; UI thread only.
  void input_activated(JSCValue* value);
  gboolean run_file_chooser(WebKitFileChooserRequest* request);

 private:
  WebKitWebView* view_;  // (transfer none): owned by the host
  GObjectRef<WebKitUserContentManager> content_;
  std::weak_ptr<DocumentPortal> portal_;
  gboolean run_files_chooser(WebKitFileChooserRequest* request);

  FolderInputState state_;
  SignalConnection input_;
};

}  // namespace vc::shell::gtk
