#include "src/shell/gtk/downloads.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/shell/download_name.h"
#include "src/shell/partial_downloads.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/download_offers.h"
#include "src/shell/gtk/save_questions.h"
#include "src/shell/gtk/view_bars.h"
#include "src/shell/gtk/wayland_display.h"
#include "src/shell/gtk/web_view_host.h"

namespace vc::shell::gtk {
namespace {


// Responses of the download bar's buttons (GTK's own are negative).
enum BarResponse : gint { kOpenFile = 1, kOpenFolder = 2 };

// One download from its start until it ends. Shared by the download's handlers and the save
// dialog's, so whichever goes last frees it; the download's handlers are disconnected when it
// ends (they hold the download, which holds them).
struct PendingDownload {
  GObjectRef<WebKitDownload> download;
  // The record of partial files (partial_downloads.h), or "" for none.
  std::string record_path;
  // The save questions of the window it started in, which say what to do with it at each step;
  // shared, so that the dialog's answer still reaches them after the window has gone.
  std::shared_ptr<SaveQuestions> questions;
  SaveQuestions::Ticket ticket = 0;
  // The window it started in and that window's bars; either may be gone by the time the download
  // ends.
  WeakObjectRef window;
  std::weak_ptr<ViewBars> bars;
  std::string origin;     // the origin the dialog names (download_offers.h), or ""
  std::string file_name;  // as offered, then as chosen
  std::string path;       // empty until the user chose where to save
  // Where the engine writes: a new file beside path, moved over path only once the transfer is
  // complete, so a failed or cancelled transfer never costs the user a file it was to replace
  // (the engine deletes its destination when a transfer fails).
  std::string partial_path;
  std::string failure;  // the engine's message, when it failed for any reason but a cancel
  std::vector<gulong> handlers;  // on the download
};

using SharedDownload = std::shared_ptr<PendingDownload>;

// Connects handler with its own share of pending as data.
gulong connect_shared(gpointer instance, const char* signal, GCallback handler,
                      const SharedDownload& pending) {
  return g_signal_connect_data(
      instance, signal, handler, new SharedDownload(pending),
      +[](gpointer data, GClosure*) noexcept { delete static_cast<SharedDownload*>(data); },
      GConnectFlags{});
}

PendingDownload& pending_of(gpointer data) { return **static_cast<SharedDownload*>(data); }

// Opens an address with the desktop's default handler, without waiting for the handler.
void launch_default(const char* uri) {
  g_autoptr(GAppLaunchContext) launch = new_launch_context();  // (transfer full)
  g_app_info_launch_default_for_uri_async(uri, launch, nullptr, nullptr, nullptr);
}

// path: the saved file, or null on a failure's bar.
void on_bar_response(GtkInfoBar* bar, gint response, gpointer path_data) noexcept {
  const char* path = static_cast<const char*>(path_data);
  if (response == kOpenFile && path) {
    g_autofree char* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (uri) launch_default(uri);
  } else if (response == kOpenFolder && path) {
    g_autofree char* folder = g_path_get_dirname(path);
    g_autofree char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    if (uri) launch_default(uri);
  }
  gtk_widget_destroy(GTK_WIDGET(bar));
}

// The bar that tells how a download ended.
void show_outcome(ViewBars& bars, const PendingDownload& pending) {
  GtkWidget* bar = gtk_info_bar_new();
  auto* info = GTK_INFO_BAR(bar);
  gtk_info_bar_set_show_close_button(info, TRUE);
  g_autofree char* display_name = g_utf8_make_valid(pending.file_name.c_str(), -1);
  g_autofree char* text = nullptr;
  if (pending.failure.empty()) {
    gtk_info_bar_set_message_type(info, GTK_MESSAGE_INFO);
    text = g_strdup_printf("Downloaded \xe2\x80\x9c%s\xe2\x80\x9d", display_name);
    gtk_info_bar_add_button(info, "_Open", kOpenFile);
    gtk_info_bar_add_button(info, "Show in _Folder", kOpenFolder);
  } else {
    gtk_info_bar_set_message_type(info, GTK_MESSAGE_ERROR);
    g_autofree char* reason = g_utf8_make_valid(pending.failure.c_str(), -1);
    text =
        g_strdup_printf("Could not download \xe2\x80\x9c%s\xe2\x80\x9d: %s", display_name, reason);
  }
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(info)), label);
  // The path goes with the handler, when the bar goes.
  g_signal_connect_data(bar, "response", G_CALLBACK(on_bar_response),
                        pending.failure.empty() ? g_strdup(pending.path.c_str()) : nullptr,
                        +[](gpointer path, GClosure*) noexcept { g_free(path); },
                        GConnectFlags{});
  // A finished download's bar goes by itself after a while (not from under the pointer); a failed
  // one stays until the user has seen it and closed it.
  bars.show(ViewBar::kDownload, bar, /*closes_by_itself=*/pending.failure.empty());
}

// Adds the partial file folder/name to the record at record_path, so that the next start removes
// it if this process ends before the transfer does. One short append in the state folder.
void record_partial_file(const std::string& record_path, const char* folder, const char* name) {
  const std::string line = partial_download_record_line({folder, name});
  if (record_path.empty() || line.empty()) return;
  g_autofree char* state_folder = g_path_get_dirname(record_path.c_str());
  g_mkdir_with_parents(state_folder, 0700);
  int fd = g_open(record_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  0600);
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    int error = errno;
    g_printerr("vellumcove: could not record the partial download file in %s: %s\n",
               record_path.c_str(), g_strerror(error));
  }
  if (fd >= 0) close(fd);
}

// Makes a new, empty, hidden file beside path for the transfer, recorded in record_path; its
// path, or "" when the folder takes no new file (the dialog's folder may be read-only).
std::string create_partial_file(const char* path, const std::string& record_path) {
  g_autofree char* folder = g_path_get_dirname(path);
  g_autofree char* base = g_path_get_basename(path);
  // Like mkstemp, but with the mode every new file gets (0666 less the umask), which the saved
  // file keeps.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = partial_download_name(base, g_random_int());
    g_autofree char* partial = g_build_filename(folder, name.c_str(), nullptr);
    int fd = g_open(partial, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      record_partial_file(record_path, folder, name.c_str());
      return partial;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Removes name in the folder open as folder_fd if it is a regular file of this user's, never
// what a symbolic link points to (unlinkat removes a link itself).
void remove_own_regular_file(int folder_fd, const std::string& name) {
  struct stat info {};
  if (fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(info.st_mode) || info.st_uid != getuid()) return;
  unlinkat(folder_fd, name.c_str(), 0);
}

// Worker thread: removes the partial files the record at the task's path names that are still
// there, with the engine's transfer files beside them, then the record.
void remove_recorded_partial_files(GTask*, gpointer, gpointer data, GCancellable*) noexcept {
  const std::string& record_path = *static_cast<const std::string*>(data);
  // Not through a link: a record that is not a plain file is removed unread.
  // (O_NONBLOCK: a pipe put in its place does not hold the worker.)
  int record_fd =
      g_open(record_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  std::string text;
  struct stat info {};
  if (record_fd >= 0 && fstat(record_fd, &info) == 0 && S_ISREG(info.st_mode)) {
    text.resize(kMaxPartialDownloadRecordBytes);
    size_t filled = 0;
    ssize_t got = 0;
    while (filled < text.size() &&
           (got = read(record_fd, text.data() + filled, text.size() - filled)) > 0) {
      filled += static_cast<size_t>(got);
    }
    text.resize(filled);
  }
  if (record_fd >= 0) close(record_fd);
  for (const PartialDownload& partial : read_partial_download_record(text)) {
    // The recorded folder itself, not a link put in its place.
    int folder_fd = g_open(partial.folder.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (folder_fd < 0) continue;
    remove_own_regular_file(folder_fd, partial.name);
    remove_own_regular_file(folder_fd, partial.name + std::string(kEngineTransferSuffix));
    close(folder_fd);
  }
  g_unlink(record_path.c_str());
}

// Sets the record of the last run aside, where the downloads of this run do not add to it, and
// has a worker remove the partial files it names: the download folder may be slow (a network
// folder), and nothing waits for the removal.
void remove_partial_files_of_last_run(const std::string& record_path) {
  if (record_path.empty()) return;
  const std::string last_run = record_path + ".last";
  // A record set aside by a run that ended before its worker was done is handled first; the
  // newer record then waits for the next start.
  if (!g_file_test(last_run.c_str(), G_FILE_TEST_EXISTS) &&
      g_rename(record_path.c_str(), last_run.c_str()) != 0) {
    return;
  }
  g_autoptr(GTask) task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new std::string(last_run),
                       +[](gpointer data) noexcept { delete static_cast<std::string*>(data); });
  g_task_run_in_thread(task, remove_recorded_partial_files);
}

// The answer to the replace question, with the save dialog it was asked over (weak: the dialog
// may go first, and the question with it).
struct ReplaceQuestion {
  SharedDownload pending;
  WeakObjectRef chooser;
  std::string path;
};

// Responses of the replace question.
enum ReplaceResponse : gint { kKeep = 1, kReplace = 2 };

void on_replace_response(GtkDialog* question, gint response, gpointer data) noexcept {
  auto* asked = static_cast<ReplaceQuestion*>(data);
  const SaveQuestions::Action action = asked->pending->questions->replace_answered(
      asked->pending->ticket, asked->path, response == kReplace);
  auto chooser = asked->chooser.lock<GtkDialog>();
  gtk_widget_destroy(GTK_WIDGET(question));  // frees asked, through the handler's data
  // The dialog answers again, with the name the user chose to replace; its check lets it through
  // this time (on_confirm_overwrite).
  if (action == SaveQuestions::Action::kSave && chooser) {
    gtk_dialog_response(chooser.get(), GTK_RESPONSE_ACCEPT);
  }
}

// Asks, over the save dialog chooser, whether to replace the file at path. Non-modal for the
// main loop: the answer comes to on_replace_response.
void ask_replace(GtkFileChooser* chooser, const SharedDownload& pending, const char* path) {
  g_autofree char* name = g_filename_display_basename(path);
  g_autofree char* folder_path = g_path_get_dirname(path);
  g_autofree char* folder = g_filename_display_name(folder_path);
  GtkWidget* question = gtk_message_dialog_new(
      GTK_WINDOW(chooser), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "A file named \xe2\x80\x9c%s\xe2\x80\x9d already exists. Do you want to replace it?", name);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(question),
      "The file already exists in \xe2\x80\x9c%s\xe2\x80\x9d. Replacing it will overwrite its "
      "contents.",
      folder);
  auto* dialog = GTK_DIALOG(question);
  GtkWidget* keep = gtk_dialog_add_button(dialog, "_Cancel", kKeep);
  GtkWidget* replace = gtk_dialog_add_button(dialog, "_Replace", kReplace);
  gtk_style_context_add_class(gtk_widget_get_style_context(replace),
                              GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
  // Never the default: Return (and space, on the focused button) keep the file.
  gtk_dialog_set_default_response(dialog, kKeep);
  gtk_widget_grab_focus(keep);
  // Escape, and the question going with its dialog, keep the file too (any response but
  // kReplace); the data goes with the handler.
  g_signal_connect_data(
      question, "response", G_CALLBACK(on_replace_response),
      new ReplaceQuestion{pending, WeakObjectRef(chooser), path},
      +[](gpointer data, GClosure*) noexcept { delete static_cast<ReplaceQuestion*>(data); },
      GConnectFlags{});
  gtk_window_present(GTK_WINDOW(question));
}

// The dialog checks a chosen name that exists. GTK's own question would make Replace the
// default and wait in a main loop of its own; the window's save questions decide instead.
GtkFileChooserConfirmation on_confirm_overwrite(GtkFileChooser* chooser, gpointer data) noexcept {
  const SharedDownload& pending = *static_cast<SharedDownload*>(data);
  g_autofree char* path = gtk_file_chooser_get_filename(chooser);
  if (!path) return GTK_FILE_CHOOSER_CONFIRMATION_SELECT_AGAIN;
  switch (pending->questions->replace_asked(pending->ticket, path)) {
    case SaveQuestions::Action::kSave: return GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME;
    case SaveQuestions::Action::kAsk: ask_replace(chooser, pending, path); break;
    default: break;
  }
  return GTK_FILE_CHOOSER_CONFIRMATION_SELECT_AGAIN;
}

void on_save_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
  // Our own share: destroying the dialog below lets go of its handlers' shares.
  SharedDownload pending = *static_cast<SharedDownload*>(data);
  g_autofree char* path = nullptr;
  if (response == GTK_RESPONSE_ACCEPT)
    path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  // The answer is taken before the dialog goes, which is then no answer of its own.
  const SaveQuestions::Action action =
      pending->questions->answered(pending->ticket, path != nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (action == SaveQuestions::Action::kNone) return;
  std::string partial = action == SaveQuestions::Action::kSave
                            ? create_partial_file(path, pending->record_path)
                            : std::string();
  g_autofree char* uri =
      partial.empty() ? nullptr : g_filename_to_uri(partial.c_str(), nullptr, nullptr);
  if (!uri) {
    if (!partial.empty()) g_unlink(partial.c_str());
    webkit_download_cancel(pending->download.get());
    return;
  }
  pending->path = path;
  pending->partial_path = std::move(partial);
  g_autofree char* base = g_path_get_basename(path);
  pending->file_name = base;
  // The partial file is ours (just made, empty); replacing the chosen file, if it exists, was
  // the user's explicit answer to the replace question and happens when the transfer ends.
  webkit_download_set_allow_overwrite(pending->download.get(), TRUE);
  webkit_download_set_destination(pending->download.get(), uri);
}

void on_save_dialog_destroyed(GtkWidget*, gpointer data) noexcept {
  PendingDownload* pending = &pending_of(data);
  // Destroyed with its window, before any answer: nothing is saved.
  if (pending->questions->question_gone(pending->ticket) == SaveQuestions::Action::kCancel) {
    webkit_download_cancel(pending->download.get());
  }
}

gboolean on_decide_destination(WebKitDownload*, char* suggested_filename, gpointer data) noexcept {
  PendingDownload* pending = &pending_of(data);
  pending->file_name = download_file_name(suggested_filename ? suggested_filename : "");
  // The question belongs to the window; one that has closed asks nothing.
  auto parent = pending->window.lock<GtkWindow>();
  if (!parent ||
      pending->questions->destination_asked(pending->ticket) != SaveQuestions::Action::kAsk) {
    webkit_download_cancel(pending->download.get());
    return TRUE;
  }

  // The title names who offers the file: its origin as a browser shows it, never the page's words
  // (a path or a name it chose). Plain text: a window title is no markup.
  g_autofree char* title = g_strdup_printf(
      "Save File from %s", pending->origin.empty() ? "an unknown page" : pending->origin.c_str());
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title, parent.get(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                  nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  g_autofree char* folder = download_folder();
  gtk_file_chooser_set_current_folder(chooser, folder);
  g_autofree char* name = g_utf8_make_valid(pending->file_name.c_str(), -1);
  gtk_file_chooser_set_current_name(chooser, name);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  const SharedDownload& shared = *static_cast<SharedDownload*>(data);
  connect_shared(dialog, "confirm-overwrite", G_CALLBACK(on_confirm_overwrite), shared);
  connect_shared(dialog, "response", G_CALLBACK(on_save_response), shared);
  connect_shared(dialog, "destroy", G_CALLBACK(on_save_dialog_destroyed), shared);
  gtk_window_present(GTK_WINDOW(dialog));
  // TRUE without a destination: the engine waits for webkit_download_set_destination or
  // webkit_download_cancel, and writes nothing meanwhile.
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) noexcept {
  PendingDownload* pending = &pending_of(data);
  const bool cancelled =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  pending->questions->failed(pending->ticket, cancelled);
  if (!cancelled) pending->failure = error && error->message ? error->message : "unknown error";
}

void on_finished(WebKitDownload* download, gpointer data) noexcept {
  // Our own share: disconnecting frees the handlers' shares (after this emission).
  SharedDownload pending = *static_cast<SharedDownload*>(data);
  for (gulong handler : std::exchange(pending->handlers, {})) {
    g_signal_handler_disconnect(download, handler);
  }
  const char* partial = pending->partial_path.c_str();
  switch (pending->questions->finished(pending->ticket)) {
    case SaveQuestions::Ending::kNothingSaved:
      // Cancelled (after the place was chosen too, as the window closed) or failed before the
      // user chose a place: nothing to show, nothing kept.
      if (!pending->partial_path.empty()) g_unlink(partial);
      return;
    case SaveQuestions::Ending::kFailed:
      g_unlink(partial);  // the engine may have removed it already
      break;
    case SaveQuestions::Ending::kSaved:
      if (g_rename(partial, pending->path.c_str()) != 0) {
        int error = errno;
        pending->failure = g_strerror(error);
        g_unlink(partial);
      }
      break;
  }
  if (auto bars = pending->bars.lock()) show_outcome(*bars, *pending);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer consent) noexcept {
  static_cast<DownloadConsent*>(consent)->started(download);
}

}  // namespace

DownloadConsent::DownloadConsent(WebKitWebContext* context, const std::string& app_id,
                                 FindHost find_host)
    : record_path_(partial_downloads_record_path(app_id)),
      find_host_(std::move(find_host)),
      started_(context, "download-started", G_CALLBACK(on_download_started), this) {
  remove_partial_files_of_last_run(record_path_);
}

void DownloadConsent::started(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);  // (transfer none)
  WebViewHost* host = view ? find_host_(view) : nullptr;
  if (!host) {
    // Not a view of one of the windows (one that is going): no window to ask in.
    webkit_download_cancel(download);
    return;
  }
  // Who offers it: the request's address and the Referer the engine sent (download_offers.h).
  WebKitURIRequest* request = webkit_download_get_request(download);  // (transfer none)
  const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  // (transfer none), owned by the request.
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const auto now = UserActivation::Clock::now();
  DownloadOffer offer = host->download_offer(
      address ? address : "", referrer ? std::optional<std::string_view>(referrer) : std::nullopt,
      now);
  const SaveQuestions::Start start =
      host->save_questions()->started(offer, host->activation(), now);
  if (start.admission != SaveQuestions::Admission::kAdmit) {
    if (start.admission == SaveQuestions::Admission::kDropAndSay) {
      // The origin, not the address: a query may carry a code.
      g_printerr("vellumcove: a page of another origin (%s) in window \"%s\" offered a download "
                 "without the user's action; dropped, and so is the rest of this burst\n",
                 offer.origin.empty() ? "unknown" : offer.origin.c_str(), host->label().c_str());
    }
    webkit_download_cancel(download);
    return;
  }
  auto pending = std::make_shared<PendingDownload>();
  pending->record_path = record_path_;
  pending->download = GObjectRef<WebKitDownload>::retain(download);
  pending->questions = host->save_questions();
  pending->ticket = start.ticket;
  pending->origin = std::move(offer.origin);
  pending->window = WeakObjectRef(host->window());
  pending->bars = host->bars();
  pending->handlers = {
      connect_shared(download, "decide-destination", G_CALLBACK(on_decide_destination), pending),
      connect_shared(download, "failed", G_CALLBACK(on_failed), pending),
      connect_shared(download, "finished", G_CALLBACK(on_finished), pending),
  };
  // A blank popup that handed its answer on as this download may go now.
  host->download_started(view);
}

std::string partial_downloads_record_path(const std::string& app_id) {
  if (app_id.empty()) return {};
  g_autofree char* path =
      g_build_filename(g_get_user_state_dir(), app_id.c_str(), "partial-downloads", nullptr);
  return path;
}

char* download_folder() {
  const char* home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);  // (transfer none)
  g_autofree char* canonical_home = g_canonicalize_filename(home, nullptr);
  g_autofree char* canonical = configured ? g_canonicalize_filename(configured, nullptr) : nullptr;
  char* folder = (canonical && g_strcmp0(canonical, canonical_home) != 0)
                     ? g_strdup(canonical)
                     : g_build_filename(home, "Downloads", nullptr);
  // The dialog still opens if this fails; it then shows its own starting folder.
  g_mkdir_with_parents(folder, 0700);
  return folder;
}

}  // namespace vc::shell::gtk
