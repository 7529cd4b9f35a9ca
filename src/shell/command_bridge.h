// The seam between the layer and the page command bridge. The layer knows that pages call native
// code over a custom scheme and over host messages; what a call means (parsing, the invoke key,
// permissions, dispatch, answers) belongs to the bridge that the program installs with
// ApplicationBuilder::set_command_bridge.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/shell/ipc.h"

namespace vc::shell {

class WebViewHandle;

class CommandBridge {
 public:
  virtual ~CommandBridge() = default;

  // The bridge's scripts for every new top-level document of the web view labelled label, in the
  // order they must run; they come before the window's own scripts.
  virtual std::vector<std::string> document_scripts(const std::string& label) const = 0;

  // A request of a page to the "ipc" scheme, on the UI thread. view is null when the web view
  // that made it is gone. respond is called exactly once, from any thread.
  virtual void handle_scheme_request(std::shared_ptr<WebViewHandle> view, SchemeRequest request,
                                     SchemeResponder respond) = 0;

  // A host message: text that the top-level document of view posted, and that document's address
  // as the engine reports it. UI thread. reply answers the message itself (see HostReply).
  virtual void handle_host_message(std::shared_ptr<WebViewHandle> view, std::string text,
                                   std::string sender_address, HostReply reply) = 0;
};

}  // namespace vc::shell
