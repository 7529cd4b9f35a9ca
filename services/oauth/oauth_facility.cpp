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
  // The redirect address becomes a header line of the answer: a CR or LF in it would let the
  // page write header fields or a body of its own into it.
  if (config.redirect_uri && config.redirect_uri->find_first_of("\r\n") != std::string::npos) {
    return invocation.respond(Answer::error(invalid_argument_text(
        invocation.command, "config", "redirect_uri must not contain CR or LF")));
  }
  if (!config.response) config.response = response_setting_;

  // A slot among the live listeners, given back if the listener does not start.
  if (!listeners_->reserve()) return invocation.respond(Answer::error(too_many_listeners_text()));
  auto wakeup = shell::LoopbackWakeup::create();
  if (!wakeup) {
    listeners_->release();
    return invocation.respond(Answer::error(wakeup.error().text()));
  }
  std::shared_ptr<shell::LoopbackWakeup> stop = std::move(wakeup).value();

  // 2.-3. The sockets, bound and their port read back.
  auto server = bind_loopback(config.ports, stop);
  if (!server) {
    listeners_->release();
    return invocation.respond(Answer::error(bind_error_text(server.error())));
  }
  const uint16_t port = server->port();
  listeners_->attach(port, stop);

  // 4. The listener thread owns the sockets from here, and shares the registry and its wake-up.
  // std::function needs a copyable body, so the sockets travel in a shared_ptr that only the
  // thread holds.
  auto owned = std::make_shared<shell::LoopbackServer>(std::move(server).value());
  ListenerSettings settings{std::move(config.response), std::move(config.redirect_uri)};
  auto spawned = os_.spawn_detached(
      {.name = "oauth-listener", .stack_size = shell::kDefaultThreadStackSize},
      [owned = std::move(owned), port, stop, listeners = listeners_, settings = std::move(settings),
       emit = emit_]() mutable {
        run_listener(
            std::move(*owned), *stop, settings,
            [&] { listeners->remove(port, stop.get()); }, emit);
      });
  if (!spawned) shell::fatal("failed to spawn thread");

  // 5. The port is the answer.
  invocation.respond(Answer::json(std::to_string(port)));
}

void OauthFacility::cancel(shell::Invocation invocation) {
  auto port = read_argument(invocation.request.body, invocation.command, "port", web::read_u16);
  if (!port) return invocation.respond(Answer::error(port.error()));
  // A live listener of ours is woken; any other port answers as a connection to it would.
  if (listeners_->stop(*port)) return invocation.respond(Answer::null());
  invocation.respond(Answer::error(shell::connection_refused_error().text()));
}

}  // namespace vc::services::oauth
