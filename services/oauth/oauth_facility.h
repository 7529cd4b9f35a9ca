// The facility "oauth": "plugin:oauth|start" binds a loopback port and starts a listener thread
// that waits for the browser's final address of an OAuth sign-in; "plugin:oauth|cancel" stops the
// listener on a port. The listener reports through two events, "oauth://url" with the address and
// "oauth://invalid-url" with the URL parser's reason, broadcast to every page.
//
// Both commands are synchronous: they run inside dispatch on the UI thread. Binding is immediate
// on the loopback interface, and cancel only sets the listener's wake-up, so neither waits on
// the network. The facility keeps a registry of the live listeners (at most kMaxLiveListeners)
// with their wake-ups; each listener lives on its own detached thread, which shares the registry
// and removes itself from it, until it reports, is stopped, or the process ends. A cancel for a
// port without a live listener of ours answers the system's refused-connection error, the answer
// a connection to a closed port would get.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/oauth/loopback_listener.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"

namespace vc::services::oauth {

class OauthFacility : public shell::Facility {
 public:
  // os starts the listener threads; emit raises the events and is kept by every listener thread
  // (so whatever it reaches it must own, or reference weakly). response_setting is the application configuration's
  // callback document, used when a start names none; the shell's configuration has none.
  OauthFacility(shell::OsServices& os, Emitter emit,
                std::optional<std::string> response_setting = std::nullopt);

  std::string_view name() const override { return "oauth"; }
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override;
  void run_command(shell::Invocation invocation) override;

 private:
  void start(shell::Invocation invocation);
  void cancel(shell::Invocation invocation);

  shell::OsServices& os_;
  Emitter emit_;
  std::shared_ptr<ListenerRegistry> listeners_ = std::make_shared<ListenerRegistry>();
  std::optional<std::string> response_setting_;
};

}  // namespace vc::services::oauth
