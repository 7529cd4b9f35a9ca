#include "src/shell/gtk/host_messages.h"

#include <memory>
#include <string_view>

#include "src/shell/gtk/embedded_host_message_scripts.h"
#include "src/shell/gtk/shell_script_world.h"
#include "src/shell/gtk/ui_thread.h"
#include "src/shell/page_template.h"

namespace vc::shell::gtk {
namespace {

// Names private to this backend.
constexpr const char* kRelayWorld = kShellScriptWorld;
constexpr const char* kHandlerName = kRelayHandlerName.c_str();
constexpr std::string_view kHostMessageEvent = kHostMessageEventName.view();
constexpr std::string_view kHostReplyEvent = kHostReplyEventName.view();

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer channel) noexcept {
  // Both (transfer none), alive for the signal's duration.
  return static_cast<HostMessageChannel*>(channel)->received(value, reply);
}

// The engine's reply object for one message and the script context its value is made in. Replies
// on the UI thread, once; when it goes unreplied it replies "" on its way out, so the page's
// promise never waits for good.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectRef<JSCContext>::retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { send(""); }

  // UI thread.
  void send(const std::string& text) {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    if (!reply) return;
    // (transfer full); the reply takes its own reference.
    g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    webkit_script_message_reply_unref(reply);
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectRef<JSCContext> context_;
};

// The reply function handed on with a message: from any thread, onto the UI thread. The engine
// objects are touched on the UI thread only: the last reference, wherever it is dropped, deletes
// the pending reply there too.
HostReply reply_function(WebKitScriptMessageReply* reply, JSCContext* context) {
  std::shared_ptr<PendingReply> pending(new PendingReply(reply, context), [](PendingReply* gone) {
    run_on_ui([gone] { delete gone; });
  });
  return [pending = std::move(pending)](std::string text) {
    run_on_ui([pending, text = std::move(text)] { pending->send(text); });
  };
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

}  // namespace

HostMessageChannel::HostMessageChannel(WebKitUserContentManager* content, OnMessage on_message)
    : content_(GObjectRef<WebKitUserContentManager>::retain(content)), on_message_(std::move(on_message)) {
  // Connected before the handler is registered, so no message can arrive unheard.
  const std::string received_signal =
      std::string("script-message-with-reply-received::") + kHandlerName;
  received_ = SignalConnection(content_.get(), received_signal.c_str(),
                               G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(),
                                                                          kHandlerName, kRelayWorld);
  add_script(content_.get(),
             render_facility_script(kHostMessageIpcJs,
                                    {{"host_message_event", std::string(kHostMessageEvent)},
                                     {"host_reply_event", std::string(kHostReplyEvent)}})
                 .c_str(),
             nullptr);
  add_script(content_.get(),
             render_facility_script(kHostMessageRelayJs,
                                    {{"relay_handler", kHandlerName},
                                     {"host_message_event", std::string(kHostMessageEvent)},
                                     {"host_reply_event", std::string(kHostReplyEvent)}})
                 .c_str(),
             kRelayWorld);
}

HostMessageChannel::~HostMessageChannel() {
  received_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(),
                                                                          kHandlerName, kRelayWorld);
}

bool HostMessageChannel::received(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Not handled (FALSE): the engine answers the relay's promise itself.
  if (!value || !reply || !jsc_value_is_string(value)) return false;
  g_autofree char* relayed = jsc_value_to_string(value);  // (transfer full), UTF-8
  // The relay's form: the document's address, a line break, the text.
  const std::string_view whole = relayed ? relayed : "";
  const size_t line_break = whole.find('\n');
  if (line_break == std::string_view::npos) return false;
  on_message_(std::string(whole.substr(line_break + 1)), std::string(whole.substr(0, line_break)),
              reply_function(reply, jsc_value_get_context(value)));
  return true;
}

}  // namespace vc::shell::gtk
