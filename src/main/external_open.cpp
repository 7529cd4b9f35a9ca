#include "src/main/external_open.h"

#include <string>

namespace vc::app {

void open_externally(std::shared_ptr<shell::OsServices> os, const web::Url& url) {
  // 1. Only web addresses leave the shell this way.
  if (url.scheme != "http" && url.scheme != "https") return;
  // 2. The parser's normalised text, owned by the thread.
  std::string address = url.serialize();
  // 3.-5. One detached thread per request; a failure to open is dropped on purpose: the
  // navigation or window request has already been refused, and there is nobody to tell.
  shell::OsServices& spawner = *os;
  auto started = spawner.spawn_detached({.name = "", .stack_size = kExternalOpenStackSize},
                                        [os = std::move(os), address = std::move(address)] {
                                          [[maybe_unused]] auto opened =
                                              os->open_with_default_handler(address);
                                        });
  if (!started) shell::fatal("failed to spawn thread");
}

}  // namespace vc::app
