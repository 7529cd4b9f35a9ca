#include "src/shell/gtk/file_drops.h"

#include <utility>

#include "src/shell/gtk/embedded_file_drop_scripts.h"
#include "src/shell/gtk/shell_script_world.h"
#include "src/shell/page_template.h"
#include "src/shell/shell_names.h"

namespace vc::shell::gtk {
namespace {

// The script's function, on the window of the shell's world only.
constexpr const char* kTakeFunction = kFileDropFunctionName.c_str();

}  // namespace

FileDrops::FileDrops(WebKitWebView* view) : view_(view) {
  // (transfer none), owned by the view; it keeps its own reference to the script.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // (transfer full)
  g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
      render_facility_script(kFileDropsJs, {{"file_drop_function", kTakeFunction}}).c_str(),
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kShellScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

void FileDrops::dropped(std::vector<std::string> paths) {
  // A media type of the shell's own that no page can guess.
  g_autofree char* uuid = g_uuid_string_random();
  std::string token = std::string("application/x-") + kShellWord.c_str() + "-drop-" + uuid;
  if (!state_.dropped(std::move(paths), token)) return;
  // Called on behalf of the user, so the engine lets the script's file input ask for files (a
  // drop alone does not count as the user's action, and the page gets no activation from this).
  // The call reaches the page before the drop does: both go to its web process in the order they
  // are sent. (floating): the call takes the arguments.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "take", "s", kTakeFunction);
  g_variant_dict_insert(&arguments, "token", "s", token.c_str());
  webkit_web_view_call_async_javascript_function(view_, "window[take](token);", -1,
                                                 g_variant_dict_end(&arguments), kShellScriptWorld,
                                                 nullptr, nullptr, nullptr, nullptr);
}

gboolean FileDrops::run_file_chooser(WebKitFileChooserRequest* request) {
  std::vector<std::string> accepted;
  // (transfer none), owned by the request.
  const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
  for (const gchar* const* type = types; type && *type; ++type) accepted.emplace_back(*type);
  auto paths = state_.file_request(accepted);
  if (!paths) return FALSE;  // the page's own file input: the file choosers
  std::vector<const char*> files;
  for (const std::string& path : *paths) files.push_back(path.c_str());
  files.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, files.data());
  return TRUE;
}

}  // namespace vc::shell::gtk
