// Downloads with the user's consent. The engine would otherwise save whatever a page offers, with
// no user action, into the download folder (or the home folder) and could replace a file of the
// same name. Here every download the engine starts, from any page or frame of any window, asks
// where to save it in a native save dialog; nothing is written before the user answers, Cancel
// writes nothing, and an existing file is replaced only after the dialog's own confirmation. When
// a saved download ends, a bar above its web view names the file and offers to open it or its
// folder, or says why it failed.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class DownloadConsent {
 public:
  // Watches every download of context. UI thread; the object must outlive the context's views.
  explicit DownloadConsent(WebKitWebContext* context);
  DownloadConsent(const DownloadConsent&) = delete;
  DownloadConsent& operator=(const DownloadConsent&) = delete;

 private:
  SignalConnection started_;
};

// The folder the save dialog starts in: the user's XDG download folder, or "Downloads" in the
// home folder when there is none or it is the home folder itself; created if missing. (transfer
// full) UI thread.
char* download_folder();

}  // namespace vc::shell::gtk
