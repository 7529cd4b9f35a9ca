#include "src/main/startup.h"

#include <optional>

#include "services/bridge/bridge.h"
#include "services/bridge/channels.h"
#include "services/bridge/invoke_key.h"
#include "services/dispatch/dispatch.h"
#include "services/event/event_facility.h"
#include "services/event/window_facility.h"
#include "services/oauth/oauth_facility.h"
#include "services/opener/opener_facility.h"
#include "src/context/context.h"
#include "src/main/main_window.h"
#include "src/shell/application.h"
#include "src/shell/bridge_names.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"

namespace vc::app {
namespace {

// Context creation builds the permission catalogue in one deep pass; it gets a stack of its own
// rather than depending on the main thread's.
constexpr size_t kContextThreadStackSize = 8 * 1024 * 1024;

// The bridge and dispatch behind it. Dispatch reads the application's permission table and
// facilities, which live as long as the bridge.
std::unique_ptr<shell::CommandBridge> make_command_bridge(
    shell::Application& app, const std::string& invoke_key,
    std::shared_ptr<services::bridge::ChannelStore> channels) {
  services::DispatchSettings settings;
  settings.invoke_key = invoke_key;
  settings.local_addresses = services::own_content_addresses();
  settings.local_addresses.push_back(app.custom_scheme_address(shell::kIpcScheme));
  settings.channel_fetch_command = shell::bridge_names().channel_fetch_command;
  settings.run_async = [&app](std::function<void()> task) { app.run_async(std::move(task)); };
  auto dispatcher = std::make_shared<services::Dispatcher>(
      std::move(settings), app.context().permissions, app.facilities());
  return std::make_unique<services::bridge::Bridge>(
      invoke_key, app.custom_scheme_address("{scheme}"), std::move(channels),
      [dispatcher](shell::CallRequest request, std::shared_ptr<shell::WebViewHandle> view,
                   shell::Responder respond) {
        dispatcher->dispatch(std::move(request), std::move(view), std::move(respond));
      });
}

}  // namespace

int run_shell(std::unique_ptr<shell::Backend> backend) {
  // 1. The builder with the shell's defaults.
  shell::ApplicationBuilder builder(std::move(backend));
  // 2. The service facilities, in this order: it is the order in which they are consulted. The
  // channel facility answers the page's fetches of large answers; it shares its store with the
  // bridge.
  builder.register_facility(std::make_unique<services::opener::OpenerFacility>());
  // The OAuth listeners report through the event facility, handed to the builder further down.
  // Their threads may outlive it (the window closes while a browser is still sending), so they
  // hold its broadcast link, which drops what comes after the facility is gone.
  auto event_facility = std::make_unique<services::event::EventFacility>();
  builder.register_facility(std::make_unique<services::oauth::OauthFacility>(
      builder.os(), [link = event_facility->broadcast_link()](std::string_view name,
                                                               const web::Json& payload) {
        link->broadcast(name, payload);
      }));
  auto channels = std::make_shared<services::bridge::ChannelStore>();
  builder.register_facility(std::make_unique<services::bridge::ChannelFacility>(channels));
  // The built-in facilities: events and the window.
  builder.provide_builtin_facility(std::move(event_facility));
  builder.provide_builtin_facility(std::make_unique<services::event::WindowFacility>());
  // The command bridge, with the process's invoke key.
  auto invoke_key = services::bridge::generate_invoke_key(builder.os());
  if (!invoke_key) shell::fatal("failed to generate the invoke key: " + invoke_key.error().text());
  builder.set_command_bridge(
      [key = std::move(invoke_key).value(), channels](shell::Application& app) {
        return make_command_bridge(app, key, channels);
      });
  // 3. The set-up step.
  builder.set_setup(create_main_window);

  // 4. The context, on its own thread; the main thread waits for it.
  std::optional<context::Context> context;
  {
    auto thread = builder.os().spawn_joinable(
        {.name = "build-context", .stack_size = kContextThreadStackSize}, [&context] {
          auto created = context::create_context(context::EmbeddedAssets{});
          if (!created) {
            shell::fatal("failed to create the application context: " +
                         context::context_error_text(created.error()));
          }
          context.emplace(std::move(created).value());
        });
    if (!thread) shell::fatal("unable to create thread with 8MiB stack: " + thread.error().text());
    thread->join();
  }

  // 5. The application: event loop, window system, built-in facilities.
  auto app = std::move(builder).build(std::move(*context));
  if (!app) {
    shell::fatal("error while running Vellumcove Windows shell: " +
                 shell::shell_error_text(app.error()));
  }
  // 6.-7. Run until the last window is gone; the set-up step runs when the loop is ready.
  return (*app)->run();
}

}  // namespace vc::app
