// The facility "oauth": "plugin:oauth|start" binds a loopback port and starts a listener thread
// that waits for the browser's final address of an OAuth sign-in; "plugin:oauth|cancel" stops the
// listener on a port. The listener reports through two events, "oauth://url" with the address and
// "oauth://invalid-url" with the URL parser's reason, broadcast to every page.
//
// Both commands are synchronous: they run inside dispatch on the UI thread, binding and the
// cancel connection included (both are immediate on the loopback interface). Listeners share
// nothing and the facility keeps no list of them; each lives on its own detached thread until it
// reports, is stopped, or the process ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/oauth/loopback_listener.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"

namespace vc::services::oauth {

class OauthFacility : public shell::Facility {
 public:
  // os starts the listener threads and emit raises the events; both must outlive every listener
  // (in the program: the application's). response_setting is the application configuration's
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
  std::optional<std::string> response_setting_;
};

}  // namespace vc::services::oauth
