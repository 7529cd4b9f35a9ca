// The product's hosts and the app URL, formed from the build-time product domain. The app URL,
// the navigation policy and the permission table's origins must all name the same domain, so they
// all come from here.
#pragma once

#include <string>

#include "config/product.h"

namespace vc::context {

// The apex host: the product domain itself, e.g. "vellumcove.com".
inline std::string apex_host() { return std::string(config::kProductDomain); }

// The www host: "www." followed by the product domain.
inline std::string www_host() { return "www." + apex_host(); }

// The app URL's text: scheme "https", the www host, path "/app", no port, query or fragment.
// Callers parse it with the URL parser before use.
inline std::string app_url_text() { return "https://" + www_host() + "/app"; }

}  // namespace vc::context
