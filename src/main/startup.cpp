#include "src/main/startup.h"

#include <optional>

#include "src/context/context.h"
#include "src/main/main_window.h"
#include "src/shell/application.h"
#include "src/shell/facility.h"
#include "src/shell/os_services.h"

namespace vc::app {
namespace {

// Context creation builds the permission catalogue in one deep pass; it gets a stack of its own
// rather than depending on the main thread's.
constexpr size_t kContextThreadStackSize = 8 * 1024 * 1024;

}  // namespace

int run_shell(std::unique_ptr<shell::Backend> backend) {
  // 1. The builder with the shell's defaults.
  shell::ApplicationBuilder builder(std::move(backend));
  // 2. The service facilities, in this order: it is the order in which they are consulted.
  // TODO: issue 7 (opener) and issue 8 (oauth) give these their commands and scripts.
  builder.register_facility(std::make_unique<shell::NamedFacility>("opener"));
  builder.register_facility(std::make_unique<shell::NamedFacility>("oauth"));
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
