/*
 * Builds the diagnostic text for a ShellError by joining a fixed phrase, chosen by kind, with the
 * detail, which is inserted unchanged even when empty.
 */
#include "src/shell/shell_error.h"

namespace vc::shell {

std::string shell_error_text(const ShellError& error) {
  switch (error.kind) {
    case ShellErrorKind::kWindowSystemUnavailable:
      return "failed to start the window system: " + error.detail;
    case ShellErrorKind::kDuplicateFacility:
      return "facility `" + error.detail + "` registered twice";
    case ShellErrorKind::kFacilityInitFailed:
      return "failed to initialise facility " + error.detail;
    case ShellErrorKind::kWindowCreationFailed: return "failed to create window: " + error.detail;
    case ShellErrorKind::kWindowLabelTaken:
      return "a window with label `" + error.detail + "` already exists";
  }
  // Reached only when kind equals none of the enumerators, for instance after a cast from an
  // integer.
  return error.detail;
}

}  // namespace vc::shell
