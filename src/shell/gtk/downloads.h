// Downloads with the user's consent. The engine would otherwise save whatever a page offers, with
// no user action, into the download folder (or the home folder) and could replace a file of the
// same name. Here every download the engine starts, from any page or frame of any window, asks
// where to save it in a native save dialog whose title names the origin that offers the file
// (download_offers.h); nothing is written before the user answers, Cancel writes nothing, and an
// existing file is replaced only after an explicit Replace in a second question whose default
// keeps it. A download that a frame or page of another origin than the app's offers without the
// user's activation is cancelled before any question. When a saved download ends, a bar above
// its web view names the file and offers to open it or its folder (and goes by itself a few seconds
// later, unless the pointer is on it), or says why it failed (and stays). Which
// download is admitted and asked about, one question at a time per window, is decided by the
// window's save questions (save_questions.h); this file applies it.
//
// The engine writes each transfer into a hidden partial file beside the chosen name, moved over
// it once complete. Each partial file is recorded in the application's state folder as it is made;
// when the process is ended mid-transfer, the next start removes those of the record's files that
// are still there (partial_downloads.h says which entries are acted on).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "src/shell/gtk/signal_connection.h"

namespace vc::shell::gtk {

class WebViewHost;

class DownloadConsent {
 public:
  // The window host of a view, or null when the view is none of the windows'. UI thread.
  using FindHost = std::function<WebViewHost*(WebKitWebView* view)>;

  // Watches every download of context, asking in the window of the view that started it
  // (through find_host, whose save questions decide) and recording its partial files for app_id;
  // starts the removal, on a worker thread, of the partial files the last run left. UI thread,
  // once per process and only in the instance that holds the profile; the object must outlive
  // the context's views.
  DownloadConsent(WebKitWebContext* context, const std::string& app_id, FindHost find_host);
  DownloadConsent(const DownloadConsent&) = delete;
  DownloadConsent& operator=(const DownloadConsent&) = delete;

  // Engine-facing entry point for the trampoline; UI thread only.
  void started(WebKitDownload* download);

 private:
  std::string record_path_;
  FindHost find_host_;
  SignalConnection started_;
};

// The record of partial download files: "partial-downloads" in the application's folder under
// $XDG_STATE_HOME (~/.local/state).
std::string partial_downloads_record_path(const std::string& app_id);

// The folder the save dialog starts in: the user's XDG download folder, or "Downloads" in the
// home folder when there is none or it is the home folder itself; created if missing. (transfer
// full) UI thread.
char* download_folder();

}  // namespace vc::shell::gtk
