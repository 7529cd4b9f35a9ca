// What a window says about the origin of the document it shows. The window has no address bar:
// on the app's own pages over https it shows nothing but the page. When the top-level document is
// anywhere else (another host, the product's host over plain http), a thin bar above the page
// names that document's origin, says when the connection is not secure, and offers the way back
// to the app, as installed web apps in desktop browsers do once they leave their own scope. A page
// can look like the app; it cannot draw over the bar.
//
// Pure: the backend asks for each top-level document that commits and shows what comes back.
#pragma once

#include <string>
#include <string_view>

namespace vc::shell {

struct OriginBar {
  enum class Kind {
    kHidden,  // the app's own page over https: no bar
    kShown,   // the bar, with origin and note
    kKept,    // a document of no host of its own (about:blank): the bar stays as it was
  };
  Kind kind = Kind::kHidden;
  // kShown: the origin as the user reads it, "https://www.elsewhere.test" (the host in the form
  // web::display_host gives, Unicode only where it cannot pass for another name; the port when
  // it is not the scheme's default).
  std::string origin = {};
  // kShown: "Not secure" for a page that came over plain http, else "".
  std::string note = {};

  bool operator==(const OriginBar&) const = default;
};

// The bar for the top-level document at address (the engine's text of its committed URL).
// own: whether the layer counts the address as one of the app's own pages
// (WindowOptions::is_own_page). Any thread.
OriginBar origin_bar_for(std::string_view address, bool own);

}  // namespace vc::shell
