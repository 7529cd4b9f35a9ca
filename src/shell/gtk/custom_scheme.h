// Custom schemes on WebKitGTK: registration with the engine (secure, CORS-enabled, so an https
// page may POST to it with headers of its own) and the translation of the engine's requests and
// responses to the layer's SchemeRequest and SchemeResponse.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "src/shell/backend.h"

namespace vc::shell::gtk {

// The handle of the web view that made a request, or null when the backend no longer has it.
using FindWebView = std::function<std::shared_ptr<WebViewHandle>(WebKitWebView*)>;

// Registers scheme with context for every web view of that context. Every request reaches handler
// on the UI thread; its responder may be called from any thread and finishes the request on the UI
// thread. UI thread; before the first view of the context loads anything.
void register_custom_scheme(WebKitWebContext* context, const std::string& scheme,
                            FindWebView find_view, CustomSchemeHandler handler);

// The address form of a custom scheme on WebKitGTK: "{scheme}://localhost".
std::string custom_scheme_address_form(std::string_view scheme);

}  // namespace vc::shell::gtk
