#include "src/main/main_window.h"

#include "src/context/product_hosts.h"
#include "src/main/navigation_policy.h"
#include "src/main/shell_marker.h"
#include "src/shell/window.h"
#include "src/web/url.h"

namespace vc::app {

web::Result<void, shell::SetupError> create_main_window(shell::Application& app) {
  // 1. The app URL.
  auto url = web::parse_url(context::app_url_text());
  if (!url) shell::fatal("app url must parse");
  // 2.-3. The marker script from the package version's canonical text.
  std::string marker = shell_marker_script(context::to_string(app.context().package.version));

  // 4.-5. The window; the handle is dropped: the window belongs to the shell until the user
  // closes it.
  auto built = shell::WindowBuilder(app, std::string(kMainWindowLabel), std::move(url).value())
                   .title(app.context().identity.product_name)
                   .inner_size(1200, 800)
                   .min_inner_size(800, 560)
                   .add_document_script(std::move(marker), /*top_frame_only=*/true)
                   // Pure, both: the window opens the browser for kRefuseAndOpenExternally, once
                   // per refused hop or new-window request, within its bound on opens.
                   .on_navigation(decide_navigation)
                   .on_new_window(decide_new_window)
                   // The product hosts' pages over https: they may close the window
                   // themselves, and the window names no origin above them. (Over plain http
                   // anyone on the way may have written the page.)
                   .own_pages([](const web::Url& page) {
                     return page.scheme == "https" && is_product_host(page);
                   })
                   .build();
  if (!built) return web::fail(shell::SetupError{shell::shell_error_text(built.error())});
  return web::Result<void, shell::SetupError>::ok();
}

}  // namespace vc::app
