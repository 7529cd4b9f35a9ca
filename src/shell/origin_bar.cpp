#include "src/shell/origin_bar.h"

#include "src/web/host_display.h"
#include "src/web/url.h"

namespace vc::shell {

OriginBar origin_bar_for(std::string_view address, bool own) {
  auto url = web::parse_url(address);
  // NOTE: the engine's address of a committed document always parses; were one not to, the bar
  // still stands, naming nothing, with its way back to the app.
  if (!url) return {.kind = OriginBar::Kind::kShown};
  const std::string& scheme = url->scheme;
  if (scheme == "https" || scheme == "http") {
    if (own && scheme == "https") return {.kind = OriginBar::Kind::kHidden};
    // The origin only: the path and query are the page author's own text, and a look-alike
    // puts what it likes there.
    return {.kind = OriginBar::Kind::kShown,
            .origin = scheme + "://" + web::display_address_host(address),
            .note = scheme == "http" ? "Not secure" : ""};
  }
  // about:blank takes the origin of whoever made it, which its address does not say. The main
  // window never keeps one at the top (its policy refuses it, and one that commits all the same is
  // left at once), so the bar does not flicker for it.
  if (scheme == "about") return {.kind = OriginBar::Kind::kKept};
  // Any other kind of document (data:, file:; the main window's policy refuses them at the top):
  // its scheme alone.
  return {.kind = OriginBar::Kind::kShown, .origin = url->protocol()};
}

}  // namespace vc::shell
