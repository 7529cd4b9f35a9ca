#include "services/oauth/oauth_facility.h"

#include <memory>

#include "services/dispatch/arguments.h"
#include "services/oauth/oauth_config.h"

namespace vc::services::oauth {

using shell::Answer;

OauthFacility::OauthFacility(shell::OsServices& os, Emitter emit,
                             std::optional<std::string> response_setting)
    : os_(os), emit_(std::move(emit)), response_setting_(std::move(response_setting)) {}

std::optional<shell::CommandKind> OauthFacility::command_kind(std::string_view command) const {
  if (command == "start" || command == "cancel") return shell::CommandKind::kSync;
  return std::nullopt;
}

void OauthFacility::run_command(shell::Invocation invocation) {
  if (invocation.command == "start") return start(std::move(invocation));
  if (invocation.command == "cancel") return cancel(std::move(invocation));
  shell::Facility::run_command(std::move(invocation));
}

void OauthFacility::start(shell::Invocation invocation) {
  // 1. The config, with the configured document when the page gives none.
  auto read = read_optional_argument(invocation.request.body, invocation.command, "config",
                                     read_oauth_config);
  if (!read) return invocation.respond(Answer::error(read.error()));
  OauthConfig config = std::move(read).value().value_or(OauthConfig{});
  if (!config.response) config.response = response_setting_;

  // 2.-3. The socket, bound and its port read back.
  auto socket = bind_loopback(config.ports);
  if (!socket) return invocation.respond(Answer::error(bind_error_text(socket.error())));
  const uint16_t port = socket->port();

  // 4. The listener thread owns the socket from here. std::function needs a copyable body, so
  // the socket travels in a shared_ptr that only the thread holds.
  auto owned = std::make_shared<ListeningSocket>(std::move(socket).value());
  ListenerSettings settings{std::move(config.response), std::move(config.redirect_uri)};
  auto spawned = os_.spawn_detached(
      {.name = "oauth-listener", .stack_size = shell::kDefaultThreadStackSize},
      [owned = std::move(owned), settings = std::move(settings), emit = emit_]() mutable {
        run_listener(std::move(*owned), settings, emit);
      });
  if (!spawned) shell::fatal("failed to spawn thread");

  // 5. The port is the answer.
  invocation.respond(Answer::json(std::to_string(port)));
}

void OauthFacility::cancel(shell::Invocation invocation) {
  auto port = read_argument(invocation.request.body, invocation.command, "port", web::read_u16);
  if (!port) return invocation.respond(Answer::error(port.error()));
  auto sent = send_stop_marker(*port);
  invocation.respond(sent ? Answer::null() : Answer::error(sent.error().text()));
}

}  // namespace vc::services::oauth
