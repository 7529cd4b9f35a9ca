/*
 * Formats a dispatch error as text, choosing the wording by its kind.
 */
#include "src/shell/dispatch_error.h"

namespace vc::shell {

std::string dispatch_error_text(DispatchError error, std::string_view name) {
  const std::string subject(name);
  switch (error) {
    case DispatchError::kNotAllowed: return "Command " + subject + " not allowed by ACL";
    case DispatchError::kCommandNotFound: return "Command " + subject + " not found";
    case DispatchError::kFacilityNotFound: return "plugin " + subject + " not found";
    case DispatchError::kCommandUnavailable:
      return "Command " + subject + " is not available in this shell";
  }
  // Reached only with a value outside the enumerators, as each case returns; it reads like
  // kCommandNotFound.
  return "Command " + subject + " not found";
}

}  // namespace vc::shell
