#include "src/shell/gtk/folder_picking.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <utility>

#include "src/shell/gtk/document_portal.h"
#include "src/shell/gtk/embedded_folder_scripts.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/shell_script_world.h"
#include "src/shell/page_template.h"

namespace vc::shell::gtk {
namespace {

// The name of the message handler of folder_input_clicks.js in the shell's script world.
constexpr const char* kHandler = kFolderInputHandlerName.c_str();

void on_folder_input(WebKitUserContentManager*, WebKitJavascriptResult* result,
                     gpointer picking) noexcept {
  // (transfer none), owned by the result.
  static_cast<FolderPicking*>(picking)->input_activated(
      webkit_javascript_result_get_js_value(result));
}

// What a folder dialog answers into: the request, and the portal that exports the folder.
struct FolderDialog {
  GObjectRef<WebKitFileChooserRequest> request;
  std::weak_ptr<DocumentPortal> portal;
  // Whether the view's web processes run in the engine's sandbox.
  bool sandboxed;
};

void select_folder(WebKitFileChooserRequest* request, const char* folder) {
  const char* files[] = {folder, nullptr};
  webkit_file_chooser_request_select_files(request, files);
}

void on_folder_chosen(GtkDialog* dialog, gint response, gpointer data) noexcept {
  auto* chosen = static_cast<FolderDialog*>(data);
  g_autofree char* folder = response == GTK_RESPONSE_ACCEPT
                                ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                                : nullptr;
  auto portal = chosen->portal.lock();
  if (!folder) {
    webkit_file_chooser_request_cancel(chosen->request.get());
  } else if (portal && portal->shared()) {
    // The web process lists the folder, and it sees the folder only through the portal. When
    // the portal refuses, the page gets nothing rather than a folder it cannot read.
    portal->export_folder(folder, [request = chosen->request](std::optional<std::string> path) {
      if (path) {
        select_folder(request.get(), path->c_str());
      } else {
        webkit_file_chooser_request_cancel(request.get());
      }
    });
  } else if (!chosen->sandboxed) {
    // No portal shared, and web processes that can list the folder itself.
    select_folder(chosen->request.get(), folder);
  } else {
    // No portal shared with sandboxed web processes: they could not list the folder, so the page
    // gets nothing rather than an entry it cannot read.
    webkit_file_chooser_request_cancel(chosen->request.get());
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Keys typed into a file dialog, before the dialog hands them on. GTK's file chooser gives its
// location field the focus as it slides the field in (Ctrl+L, or typing a path), but the field has
// no window until the slide's first frame: GTK would report the keys typed meanwhile as events for
// an unrealized widget and drop them. Realized now, the field takes them.
gboolean on_dialog_key(GtkWidget* dialog, GdkEventKey*, gpointer) noexcept {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));  // (transfer none)
  if (focus && gtk_widget_get_visible(focus) && !gtk_widget_get_realized(focus)) {
    gtk_widget_realize(focus);
  }
  return FALSE;  // the dialog handles the key as always
}

// A plain file input's dialog answered.
void on_files_chosen(GtkDialog* dialog, gint response, gpointer data) noexcept {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  // (transfer full): a list of (transfer full) file names.
  GSList* names = response == GTK_RESPONSE_ACCEPT
                      ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                      : nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (!names) {
    webkit_file_chooser_request_cancel(request);
    return;
  }
  g_autoptr(GPtrArray) files = g_ptr_array_new_with_free_func(g_free);
  for (GSList* name = names; name; name = name->next) g_ptr_array_add(files, name->data);
  g_slist_free(names);  // the names now belong to the array
  g_ptr_array_add(files, nullptr);
  webkit_file_chooser_request_select_files(request,
                                           reinterpret_cast<const char* const*>(files->pdata));
}

GtkWidget* file_dialog(WebKitWebView* view, const char* title, GtkFileChooserAction action,
                       const char* accept) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, action, "_Cancel",
      GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_dialog_key), nullptr);
  g_signal_connect(dialog, "key-release-event", G_CALLBACK(on_dialog_key), nullptr);
  return dialog;
}

}  // namespace

FolderPicking::FolderPicking(WebKitWebView* view, std::weak_ptr<DocumentPortal> portal)
    : view_(view),
      // (transfer none), owned by the view.
      content_(GObjectRef<WebKitUserContentManager>::retain(
          webkit_web_view_get_user_content_manager(view))),
      portal_(std::move(portal)) {
  // Connected before the name is registered, so no activation goes unheard.
  g_autofree char* signal = g_strdup_printf("script-message-received::%s", kHandler);
  input_ = SignalConnection(content_.get(), signal, G_CALLBACK(on_folder_input), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kHandler,
                                                                       kShellScriptWorld);
  // (transfer full); the manager keeps its own reference.
  g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
      render_facility_script(kFolderInputClicksJs, {{"folder_input_handler", kHandler}}).c_str(),
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kShellScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
}

FolderPicking::~FolderPicking() {
  input_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kHandler,
                                                                         kShellScriptWorld);
}

void FolderPicking::input_activated(JSCValue* value) {
  state_.input_activated(jsc_value_is_boolean(value) && jsc_value_to_boolean(value));
}

gboolean FolderPicking::run_file_chooser(WebKitFileChooserRequest* request) {
  if (!state_.chooser_requested()) return run_files_chooser(request);

  GtkWidget* dialog = file_dialog(view_, "Select Folder", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  "_Select");
  // The home folder rather than the recent files, which hold no folders to pick.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  // The request stays ours until the dialog is gone; a request dropped unanswered counts as
  // cancelled for the page.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_folder_chosen),
      new FolderDialog{GObjectRef<WebKitFileChooserRequest>::retain(request), portal_,
                       webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(view_))
                           == TRUE},
      +[](gpointer data, GClosure*) noexcept { delete static_cast<FolderDialog*>(data); },
      GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

gboolean FolderPicking::run_files_chooser(WebKitFileChooserRequest* request) {
  const bool several = webkit_file_chooser_request_get_select_multiple(request);
  GtkWidget* dialog = file_dialog(view_, several ? "Open Files" : "Open File",
                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, several);
  // The types the input accepts, as the engine made them into a filter (transfer none).
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, filter);
  }
  // The request stays ours until the dialog is gone; a request dropped unanswered counts as
  // cancelled for the page.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_files_chosen), g_object_ref(request),
                        +[](gpointer data, GClosure*) noexcept { g_object_unref(data); },
                        GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

}  // namespace vc::shell::gtk
