// A question the UI process puts to a view's page, answered yes or no by the shell's web-process
// extension (web_process/), which sees what the engine does not tell the UI process: whose frame
// a navigation is, where in the page a print request came from.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

namespace vc::shell::gtk {

// Sends question (a floating user message, consumed) to the view's page; answer gets the reply's
// boolean, or nothing when the page does not answer within a second (a page without the
// extension, a web process busy with a long script or waiting on the UI process itself, or gone)
// or answers something else. answer runs once, on the UI thread, and may outlive whoever asked:
// it must hold what it uses weakly. UI thread only.
void ask_page(WebKitWebView* view, WebKitUserMessage* question,
              std::function<void(std::optional<bool>)> answer);

}  // namespace vc::shell::gtk
