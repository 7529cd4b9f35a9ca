// Files dropped onto the page reach it as File objects. The engine hands a drop of files from
// another program to the page as a link only (text/uri-list and a link's markup, no files; with or
// without its web-process sandbox), though it gives the same drop to a file input as files. So
// when the user drops local files onto the view, a script in the shell's world (file_drops.js)
// activates a file input of its own, and the engine's file request for it is answered here with
// the dropped files (FileDropState says which request that is); the script holds the page's drop
// event until the files are in and then gives the page the drop again with them (a drop onto a
// file input is left to the engine). The engine makes
// the File objects as it does for its file chooser: their content is read outside the sandboxed
// web process, which gets no access to the files.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "src/shell/gtk/file_drop_state.h"

namespace vc::shell::gtk {

class FileDrops {
 public:
  // Adds the script to view's pages; before the view loads. view must outlive the object. UI
  // thread. The host hands it the view's drops and, before any other handler, its file requests.
  explicit FileDrops(WebKitWebView* view);
  FileDrops(const FileDrops&) = delete;
  FileDrops& operator=(const FileDrops&) = delete;

  // The user dropped these local files onto the view (none: a drop of something else); before the
  // engine hands the drop to the page.
  void dropped(std::vector<std::string> paths);
  // TRUE when the request was the drop's own and got the files.
  gboolean run_file_chooser(WebKitFileChooserRequest* request);

 private:
  WebKitWebView* view_;  // (transfer none): owned by the host
  FileDropState state_;
};

}  // namespace vc::shell::gtk
