// The page command bridge: the scripts that give every new top-level document its bridge object,
// and both transports' native side. A call that parses goes to dispatch with a responder that
// carries the answer back the way the call came: as the scheme response, or as a script evaluated
// in the page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/bridge/channels.h"
#include "src/shell/command_bridge.h"
#include "src/shell/ipc.h"

namespace vc::services::bridge {

class Bridge : public shell::CommandBridge {
 public:
  // Checks the invoke key, the permissions and runs the command; answers through the responder
  // at most once, from any thread (never, for a call it drops).
  using DispatchFn = std::function<void(shell::CallRequest, std::shared_ptr<shell::WebViewHandle>,
                                        shell::Responder)>;

  // invoke_key: the process's key (written into the page scripts only). ipc_address_form: the
  // web view's address form for a custom scheme with "{scheme}" for the scheme, e.g.
  // "{scheme}://localhost". channels: the process's channel store, shared with ChannelFacility.
  // Ends the process (shell::fatal) if the page scripts cannot be rendered, a build defect.
  Bridge(std::string invoke_key, std::string ipc_address_form,
         std::shared_ptr<ChannelStore> channels, DispatchFn dispatch);

  std::vector<std::string> document_scripts(const std::string& label) const override;
  void handle_scheme_request(std::shared_ptr<shell::WebViewHandle> view,
                             shell::SchemeRequest request,
                             shell::SchemeResponder respond) override;
  // Answers a call by replying to its message where it can (answer_reply), else by a script.
  void handle_host_message(std::shared_ptr<shell::WebViewHandle> view, std::string text,
                           std::string sender_address, shell::HostReply reply) override;

 private:
  std::string invoke_key_;
  std::string ipc_address_form_;
  std::shared_ptr<ChannelStore> channels_;
  DispatchFn dispatch_;
};

}  // namespace vc::services::bridge
