#include "src/shell/gtk/web_process/print_origin.h"

#include "src/shell/gtk/web_process/embedded_web_process_scripts.h"
#include "src/shell/gtk/web_process/print_origin_message.h"

namespace vc::shell::gtk::web_process {
namespace {

// A world of its own, made at the first question and kept for the process's life, rather than
// the shell's one world of every document: the script runs only when a page asks to print, and
// only then does the engine give this world a global in the documents it reads.
struct PrintWorld {
  WebKitScriptWorld* world = nullptr;  // (transfer full)
};

bool every_document_is_the_tops(PrintWorld& print, WebKitWebPage* page) {
  if (!print.world) print.world = webkit_script_world_new();
  // Deprecated for a web process that may hold only some of a page's frames (site isolation),
  // which this engine does not use for these pages. Were the top-level document elsewhere, there
  // would be no frame and no attribution: the request then needs the user's activation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  WebKitFrame* top = webkit_web_page_get_main_frame(page);  // (transfer none)
#pragma GCC diagnostic pop
  if (!top) return false;
  // (transfer full) both.
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(top, print.world);
  g_autoptr(JSCValue) result = jsc_context_evaluate_with_source_uri(
      context, kPrintOriginJs.data(), static_cast<gssize>(kPrintOriginJs.size()), kPrintScriptUri, 1);
  return result && jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer print) noexcept {
  if (g_strcmp0(webkit_user_message_get_name(message), kPrintOriginMessage) != 0) return FALSE;
  const bool tops = every_document_is_the_tops(*static_cast<PrintWorld*>(print), page);
  // The reply is floating and consumed by send_reply, as is its boolean.
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kPrintOriginMessage, g_variant_new_boolean(tops)));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer print) noexcept {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), print);
}

}  // namespace

void answer_print_questions(WebKitWebExtension* extension) {
  // Lives as long as the web process: extensions are never unloaded.
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), new PrintWorld);
}

}  // namespace vc::shell::gtk::web_process
