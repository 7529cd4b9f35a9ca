// The navigation and new-window policies of the main window: pure functions of the parsed address
// that keep the window on the web app. Pages of the product's own two hosts (the product domain
// and "www." + it, from the build-time product domain) outside the app paths go to the user's
// default browser; pages of any other host stay in the window; a new window is never opened, its
// address goes to the default browser instead.
//
// The caller does the side effect (the external open) when a verdict asks for it; these functions
// only decide, so they keep no state and can be called from any thread.
#pragma once

#include <string_view>

#include "src/shell/facility.h"
#include "src/web/url.h"

namespace vc::app {

// True when path (a parsed URL's path in serialised form, without query or fragment) is one of the
// app's own paths: "/app", anything under "/app/" or "/s/", "/login", "/reset-password". Compared
// byte for byte: no case folding, no percent-decoding ("/%61pp" is not "/app").
bool is_app_path(std::string_view path);

// True when url's host is one of the two product hosts (compared exactly with the parsed,
// lower-cased host; port, user name and password play no part).
bool is_product_host(const web::Url& url);

// The navigation policy, first rule that applies: a scheme other than http or https is refused;
// a host other than the product hosts is allowed; an app path is allowed; anything else is
// refused and opened externally.
shell::NavigationVerdict decide_navigation(const web::Url& url);

// The new-window policy: every request is refused; http and https addresses, app paths included,
// go to the default browser (kRefuseAndOpenExternally), any other scheme nowhere (kRefuse).
shell::NavigationVerdict decide_new_window(const web::Url& url);

}  // namespace vc::app
