// The bridge's scripts for a new top-level document, rendered from the .js files next to this
// header with the names derived from the bridge name, the invoke key and the labels. In order:
// the prelude (marker flag and bridge object), the request transport (`postMessage`, holding the
// invoke key), the metadata (labels) and the bundle (`invoke` and the other core members).
#pragma once

#include <string>
#include <vector>

#include "src/shell/page_template.h"
#include "src/web/result.h"

namespace vc::services::bridge {

struct PageScriptValues {
  std::string invoke_key;
  // The web view's address form for a custom scheme, "{scheme}" standing for the scheme, e.g.
  // "{scheme}://localhost"; the request transport posts to it with the scheme "ipc".
  std::string address_form;
  std::string window_label;
  std::string webview_label;
};

// The four scripts, in the order they must run. The result contains the invoke key: hand it to
// the web view and nowhere else. Fails only when a script and this function disagree on their
// placeholders (a build defect, which the unit tests catch). Pure; any thread.
web::Result<std::vector<std::string>, shell::TemplateError> render_page_scripts(
    const PageScriptValues& values);

}  // namespace vc::services::bridge
