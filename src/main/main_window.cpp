#include "src/main/main_window.h"

#include "src/context/product_hosts.h"
#include "src/shell/os_services.h"
#include "src/shell/window.h"
#include "src/web/url.h"

namespace vc::app {

using shell::NavigationVerdict;
using shell::NewWindowResponse;

web::Result<void, shell::SetupError> create_main_window(shell::Application& app) {
  auto url = web::parse_url(context::app_url_text());
  if (!url) shell::fatal("app url must parse");

  // TODO: issue 4 adds the marker script (top frame only) and replaces these callbacks with the
  // navigation and new-window policies; until then every navigation stays in the window and
  // every new window is refused.
  auto built = shell::WindowBuilder(app, std::string(kMainWindowLabel), std::move(url).value())
                   .title(app.context().identity.product_name)
                   .inner_size(1200, 800)
                   .min_inner_size(800, 560)
                   .on_navigation([](const web::Url&) { return NavigationVerdict::kAllow; })
                   .on_new_window([](const web::Url&, const shell::WindowFeatures&) {
                     return NewWindowResponse::kDeny;
                   })
                   .build();
  if (!built) return web::fail(shell::SetupError{shell::shell_error_text(built.error())});
  // The handle is dropped: the window belongs to the shell until the user closes it.
  return web::Result<void, shell::SetupError>::ok();
}

}  // namespace vc::app
