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
  if (!state_.chooser_requested()) return FALSE;  // the engine's own file chooser

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Select Folder", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL, "_Select",
      GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // The home folder rather than the recent files, which hold no folders to pick.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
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

}  // namespace vc::shell::gtk
