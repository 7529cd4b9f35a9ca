#include "services/bridge/bridge.h"

#include <optional>
#include <utility>
#include <variant>

#include "services/bridge/message_transport.h"
#include "services/bridge/page_scripts.h"
#include "services/bridge/request_transport.h"
#include "src/shell/os_services.h"
#include "src/shell/window.h"

namespace vc::services::bridge {
namespace {

// Names answer scripts in the page's stack traces.
constexpr std::string_view kAnswerSourceUri = "services/bridge/message_transport.cpp";

web::Result<std::vector<std::string>, shell::TemplateError> render(const std::string& invoke_key,
                                                            const std::string& address_form,
                                                            const std::string& label) {
  return render_page_scripts(PageScriptValues{invoke_key, address_form, label, label});
}

// Answers one scheme request exactly once: with the command's answer, or, when the call's
// responder goes away unanswered (dispatch dropped the call), with dropped_call_response(), so
// the engine never keeps a request, and its body, waiting for good.
class SchemeAnswer {
 public:
  explicit SchemeAnswer(shell::SchemeResponder respond) : respond_(std::move(respond)) {}
  SchemeAnswer(const SchemeAnswer&) = delete;
  SchemeAnswer& operator=(const SchemeAnswer&) = delete;
  ~SchemeAnswer() {
    if (respond_) respond_(dropped_call_response());
  }
  void answer(const shell::Answer& answer) {
    if (auto respond = std::exchange(respond_, {})) respond(answer_response(answer));
  }

 private:
  shell::SchemeResponder respond_;
};

}  // namespace

Bridge::Bridge(std::string invoke_key, std::string ipc_address_form,
               std::shared_ptr<ChannelStore> channels, DispatchFn dispatch)
    : invoke_key_(std::move(invoke_key)),
      ipc_address_form_(std::move(ipc_address_form)),
      channels_(std::move(channels)),
      dispatch_(std::move(dispatch)) {
  // The scripts differ between labels only in the labels' values, so one rendering now proves
  // that every later one succeeds.
  if (auto scripts = render(invoke_key_, ipc_address_form_, "main"); !scripts) {
    shell::fatal(shell::template_error_text(scripts.error()));
  }
}

std::vector<std::string> Bridge::document_scripts(const std::string& label) const {
  return std::move(render(invoke_key_, ipc_address_form_, label)).value();
}

void Bridge::handle_scheme_request(std::shared_ptr<shell::WebViewHandle> view,
                                   shell::SchemeRequest request, shell::SchemeResponder respond) {
  std::optional<std::string_view> label;
  if (view) label = view->label();
  SchemeOutcome outcome = read_scheme_request(std::move(request), label);
  if (auto* response = std::get_if<shell::SchemeResponse>(&outcome)) {
    respond(std::move(*response));
    return;
  }
  auto& call = std::get<shell::CallRequest>(outcome);
  call.document = view->document_serial();  // a parsed call always has its view
  auto answer = std::make_shared<SchemeAnswer>(std::move(respond));
  dispatch_(std::move(call), std::move(view),
            [answer = std::move(answer)](shell::Answer result) { answer->answer(result); });
}

void Bridge::handle_host_message(std::shared_ptr<shell::WebViewHandle> view, std::string text,
                                 std::string sender_address, shell::HostReply reply) {
  if (!view) return;
  auto message = parse_host_message(text);
  if (!message) {
    view->evaluate_script(console_error_script(web::json_error_text(message.error())),
                          std::string(kAnswerSourceUri));
    return;
  }
  AnswerTarget target{message->command, message->callback, message->error,
                      message->custom_protocol_ipc_blocked};
  auto call = call_request_from_message(std::move(message).value(), sender_address, view->label());
  if (!call) return;  // the engine always reports a document address; drop anything else
  call->document = view->document_serial();
  dispatch_(std::move(*call), view,
            [view, target = std::move(target), channels = channels_,
             reply = std::move(reply)](shell::Answer answer) {
              // The reply reaches the document that sent the call and no other; without a reply
              // function (or for a channel item) the answer is a script run in the page.
              if (reply) {
                if (auto text = answer_reply(target, answer)) return reply(std::move(*text));
              }
              view->evaluate_script(answer_script(target, answer, *channels),
                                    std::string(kAnswerSourceUri));
            });
}

}  // namespace vc::services::bridge
