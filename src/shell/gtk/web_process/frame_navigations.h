// The web-process side of telling a frame's navigation from the top-level document's at the
// moment the UI process decides it (the engine's navigation decision names no frame). The UI
// process asks with a user message naming the address (kWhichFrameMessage); the answer comes from
// frame_navigations.js, which runs in the shell's own script world in every document of the page.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace vc::shell::gtk::web_process {

// Puts the script into every new document of every page of this web process and answers the UI
// process's questions. Call once, when the extension is loaded.
void answer_frame_questions(WebKitWebExtension* extension);

}  // namespace vc::shell::gtk::web_process
