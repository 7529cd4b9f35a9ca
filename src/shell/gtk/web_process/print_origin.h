// The web-process side of telling a print request of the top-level document from one of a frame
// of another origin: the engine tells neither the UI process nor this extension which frame
// called print(), but this extension can see which documents the page holds. The UI process asks
// with kPrintOriginMessage (print_origin_message.h); print_origin.js answers.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace vc::shell::gtk::web_process {

// Answers the UI process's print questions for every page of this web process. Call once, when
// the extension is loaded.
void answer_print_questions(WebKitWebExtension* extension);

}  // namespace vc::shell::gtk::web_process
