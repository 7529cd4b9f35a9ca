/*
 * Joins an OS error's stored message and code into display text.
 */
#include "src/shell/os_services.h"

namespace vc::shell {

std::string OsError::text() const { return message + " (os error " + std::to_string(code) + ")"; }

}  // namespace vc::shell
