// The page the loopback listener serves to the browser in callback-page mode. Its script sends
// the page's own address (fragment included, which the browser never puts on the wire) back to
// the listener in the "Full-Url" header field of a request for "/cb".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc::services::oauth {

// The fetch script for a listener on host:port; host is "localhost" or "127.0.0.1".
std::string callback_script(std::string_view host, uint16_t port);

// The document to serve: the built-in page without response; with one, the script goes after
// every "<head>", else into a head placed before every "<body>", else into a head placed in
// front of the whole text (all comparisons case-sensitive).
std::string callback_page(const std::optional<std::string>& response, std::string_view host,
                          uint16_t port);

}  // namespace vc::services::oauth
