#include "src/shell/gtk/web_process/frame_navigations.h"

#include <list>
#include <string>

#include "src/shell/gtk/shell_script_world.h"
#include "src/shell/gtk/web_process/embedded_web_process_scripts.h"
#include "src/shell/gtk/web_process/navigation_gate_protocol.h"

namespace vc::shell::gtk::web_process {
namespace {

constexpr const char* kScriptUri = kFrameScriptUriName.c_str();

// The frames whose documents run the script, with their page's identifier. Weak: an entry goes
// when its frame does. Only the web process's main thread touches it.
struct WatchedFrame {
  guint64 page_id = 0;
  GWeakRef frame;
  WatchedFrame(guint64 page, WebKitFrame* watched) : page_id(page) {
    g_weak_ref_init(&frame, watched);
  }
  ~WatchedFrame() { g_weak_ref_clear(&frame); }
  WatchedFrame(const WatchedFrame&) = delete;
  WatchedFrame& operator=(const WatchedFrame&) = delete;
};

struct Watch {
  WebKitScriptWorld* world = nullptr;  // (transfer full), kept for the process's life
  std::list<WatchedFrame> frames;
};

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) noexcept {
  auto* watch = static_cast<Watch*>(data);
  // (transfer full)
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_autoptr(JSCValue) result = jsc_context_evaluate_with_source_uri(
      context, kFrameNavigationsJs.data(), static_cast<gssize>(kFrameNavigationsJs.size()),
      kScriptUri, 1);
  bool known = false;
  watch->frames.remove_if([&](WatchedFrame& entry) {
    g_autoptr(GObject) alive = static_cast<GObject*>(g_weak_ref_get(&entry.frame));  // full
    if (alive && alive == G_OBJECT(frame)) known = true;
    return alive == nullptr;
  });
  if (!known) watch->frames.emplace_back(webkit_web_page_get_id(page), frame);
}

// True when some document of the page says the navigation to `address` is its frame's.
bool navigates_a_frame(Watch& watch, guint64 page_id, const char* address) {
  for (WatchedFrame& entry : watch.frames) {
    if (entry.page_id != page_id) continue;
    g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&entry.frame));
    if (!frame) continue;
    // (transfer full) all three.
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, watch.world);
    g_autoptr(JSCValue) ask = jsc_context_get_value(context, "navigatesFrame");
    if (!jsc_value_is_function(ask)) continue;
    g_autoptr(JSCValue) said =
        jsc_value_function_call(ask, G_TYPE_STRING, address, G_TYPE_NONE);
    if (said && jsc_value_to_boolean(said)) return true;
  }
  return false;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) noexcept {
  if (g_strcmp0(webkit_user_message_get_name(message), kWhichFrameMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);  // (transfer none)
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return FALSE;
  const bool frame = navigates_a_frame(*static_cast<Watch*>(data), webkit_web_page_get_id(page),
                                       g_variant_get_string(parameters, nullptr));
  // The reply is floating and consumed by send_reply, as is its boolean.
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kWhichFrameMessage, g_variant_new_boolean(!frame)));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer watch) noexcept {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), watch);
}

}  // namespace

void answer_frame_questions(WebKitWebExtension* extension) {
  // Lives as long as the web process: extensions are never unloaded.
  auto* watch = new Watch;
  // The shell's own world, so the page can neither see nor change the script's state.
  watch->world = webkit_script_world_new_with_name(kShellScriptWorld);
  g_signal_connect(watch->world, "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   watch);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), watch);
}

}  // namespace vc::shell::gtk::web_process
