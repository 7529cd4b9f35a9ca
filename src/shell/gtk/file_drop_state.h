// Which file request of the engine the files of a drop answer, kept without touching the view so
// that the rule can be tested alone (file_drops.h applies it). When the user drops local files onto
// the view, the shell's page script activates a file input of its own whose one accepted type is
// the drop's token; the engine's next file request with exactly that type gets the files, once.
// Every other request, the page's own among them, goes on to the file choosers as before.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vc::shell::gtk {

class FileDropState {
 public:
  // The user dropped local files (paths) onto the view; token: an unguessable name for this drop.
  // True when the page script is to take the files; a drop without files announces nothing. Each
  // drop ends the one before it, whose request never came.
  bool dropped(std::vector<std::string> paths, std::string token) {
    pending_.reset();
    if (paths.empty()) return false;
    pending_ = Pending{std::move(paths), std::move(token)};
    return true;
  }

  // The engine asks for files for an input that accepts accepted_types: the dropped files when it
  // is the drop's own request, which uses the drop up.
  std::optional<std::vector<std::string>> file_request(
      const std::vector<std::string>& accepted_types) {
    if (!pending_ || accepted_types.size() != 1 || accepted_types[0] != pending_->token) {
      return std::nullopt;
    }
    return std::exchange(pending_, std::nullopt)->paths;
  }

 private:
  struct Pending {
    std::vector<std::string> paths;
    std::string token;
  };
  std::optional<Pending> pending_;
};

}  // namespace vc::shell::gtk
