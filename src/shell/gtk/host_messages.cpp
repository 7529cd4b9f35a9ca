#include "src/shell/gtk/host_messages.h"

#include <optional>
#include <string_view>

#include "src/shell/gtk/embedded_host_message_scripts.h"
#include "src/shell/page_script_template.h"

namespace vc::shell::gtk {
namespace {

// Names private to this backend.
constexpr const char* kRelayWorld = "vellumcove-relay";
constexpr const char* kHandlerName = "vellumcoveRelay";
constexpr std::string_view kHostMessageEvent = "vellumcove-host-message";

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                       gpointer channel) noexcept {
  // (transfer none), owned by the result.
  static_cast<HostMessageChannel*>(channel)->received(
      webkit_javascript_result_get_js_value(result));
}

void add_script(WebKitUserContentManager* content, const char* source, const char* world) {
  // (transfer full); the manager keeps its own reference.
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr);
  webkit_user_content_manager_add_script(content, script);
}

// The text of element index of an array value, or nullopt.
std::optional<std::string> string_at(JSCValue* array, guint index) {
  // (transfer full)
  g_autoptr(JSCValue) element = jsc_value_object_get_property_at_index(array, index);
  if (!element || !jsc_value_is_string(element)) return std::nullopt;
  g_autofree char* text = jsc_value_to_string(element);  // (transfer full), UTF-8
  return std::string(text ? text : "");
}

}  // namespace

HostMessageChannel::HostMessageChannel(WebKitUserContentManager* content, OnMessage on_message)
    : content_(GObjectRef<WebKitUserContentManager>::retain(content)), on_message_(std::move(on_message)) {
  // Connected before the handler is registered, so no message can arrive unheard.
  const std::string received_signal = std::string("script-message-received::") + kHandlerName;
  received_ = SignalConnection(content_.get(), received_signal.c_str(),
                               G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(),
                                                                        kHandlerName, kRelayWorld);
  add_script(content_.get(),
             render_facility_script(kHostMessageIpcJs,
                                    {{"host_message_event", std::string(kHostMessageEvent)}})
                 .c_str(),
             nullptr);
  add_script(content_.get(),
             render_facility_script(kHostMessageRelayJs,
                                    {{"relay_handler", kHandlerName},
                                     {"host_message_event", std::string(kHostMessageEvent)}})
                 .c_str(),
             kRelayWorld);
}

HostMessageChannel::~HostMessageChannel() {
  received_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(),
                                                                          kHandlerName, kRelayWorld);
}

void HostMessageChannel::received(JSCValue* value) {
  if (!value || !jsc_value_is_array(value)) return;
  auto text = string_at(value, 0);
  auto sender = string_at(value, 1);
  if (!text || !sender) return;
  on_message_(std::move(*text), std::move(*sender));
}

}  // namespace vc::shell::gtk
