// Folder picking for file inputs with the webkitdirectory attribute: the engine asks for files the
// same way for every file input, so a page script (folder_input_clicks.js) says which kind of
// input was activated, and for a folder input the shell shows a native folder chooser; the engine
// then hands the page every file under the chosen folder. The engine lists the folder in the web
// process, which sees it through the document portal, exported read-only. Other file inputs keep
// the engine's own file chooser.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "src/shell/gtk/document_portal.h"

namespace vc::shell::gtk {

// Before the view loads. portal: the session's document portal, if any. UI thread.
void attach_folder_picking(WebKitWebView* view, std::weak_ptr<DocumentPortal> portal);

}  // namespace vc::shell::gtk
