// Errors of the window-shell layer: building the application and creating windows.
#pragma once

#include <string>

namespace vc::shell {

enum class ShellErrorKind {
  kWindowSystemUnavailable,  // the event loop or window system could not start (no display)
  kDuplicateFacility,        // two facilities were registered under one name
  kFacilityInitFailed,       // a facility refused to initialise
  kWindowCreationFailed,     // the native window or its web view could not be made
  kWindowLabelTaken,         // a window with that label already exists
};

struct ShellError {
  ShellErrorKind kind = ShellErrorKind::kWindowCreationFailed;
  std::string detail;  // what failed, in the words of the part that failed
};

// The diagnostic description, e.g. "facility `oauth` failed to initialise: port in use".
std::string shell_error_text(const ShellError& error);

// The error a set-up step returns: a boxed error with a text description.
struct SetupError {
  std::string description;
};

}  // namespace vc::shell
