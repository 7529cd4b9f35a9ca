// Host messaging on WebKitGTK: the page's `ipc` object, whose postMessage(text) hands text to the
// shell together with the address of the document that posted it, and returns a promise for the
// shell's reply.
//
// The engine's script-message handlers say nothing about the sender, so the sender's address is
// read inside the page by a relay that runs in an isolated script world: the page's own scripts
// cannot reach that world's objects, so they can neither call the handler directly nor change what
// the relay reads as the document's address. The page-world `ipc` object hands the text over to
// the relay in a DOM event (DOM events cross worlds; JavaScript objects do not). The handler
// answers each message with a reply value (the engine's script-message reply), which resolves the
// relay's promise in that document only; the relay hands it back to `ipc` in another DOM event.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/ipc.h"

namespace vc::shell::gtk {

class HostMessageChannel {
 public:
  using OnMessage =
      std::function<void(std::string text, std::string sender_address, HostReply reply)>;

  // Adds the `ipc` object and the relay to content (top-level documents only, before any other
  // script of the page) and delivers each message to on_message on the UI thread. Call it before
  // any other script is added to content.
  HostMessageChannel(WebKitUserContentManager* content, OnMessage on_message);
  ~HostMessageChannel();
  HostMessageChannel(const HostMessageChannel&) = delete;
  HostMessageChannel& operator=(const HostMessageChannel&) = delete;

  // Engine-facing entry point for the trampoline; true: the message will be replied to.
  bool received(JSCValue* value, WebKitScriptMessageReply* reply);

 private:
  GObjectRef<WebKitUserContentManager> content_;
  OnMessage on_message_;
  SignalConnection received_;
};

}  // namespace vc::shell::gtk
