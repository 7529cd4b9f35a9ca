// Which kind of file input a view's page activated last, kept from the page script's reports
// (folder_input_clicks.js) without touching the view, so that the rule can be tested alone: the
// engine's next file chooser request is a folder's when the input activated last has the
// webkitdirectory attribute. Each activation answers one request, so a request the engine makes
// of its own accord, or a second one for the same click, gets the ordinary file chooser.
#pragma once

#include <utility>

namespace vc::shell::gtk {

class FolderInputState {
 public:
  // The page's script saw a file input activated; picks_folder: it has webkitdirectory.
  void input_activated(bool picks_folder) { picks_folder_ = picks_folder; }
  // The engine asks for files: true when the folder chooser answers. The activation is used up.
  bool chooser_requested() { return std::exchange(picks_folder_, false); }

 private:
  bool picks_folder_ = false;
};

}  // namespace vc::shell::gtk
