// Folder picking for file inputs with the webkitdirectory attribute: the engine asks for files the
// same way for every file input, so a page script (folder_input_clicks.js) says which kind of
// input was activated, and for a folder input the shell shows a native folder chooser; the engine
// then hands the page every file under the chosen folder. Other file inputs keep the engine's own
// file chooser.
#pragma once

#include <webkit2/webkit2.h>

namespace vc::shell::gtk {

// Before the view loads. UI thread.
void attach_folder_picking(WebKitWebView* view);

}  // namespace vc::shell::gtk
