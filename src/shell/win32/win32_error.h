// Windows error codes as the layer's OsError: the system's message for the code (FormatMessageW,
// in the user's language, line break removed) and the code, so that pages and fatal messages read
// "{message} (os error {code})" as on every platform.
#pragma once

#include "src/shell/os_services.h"

namespace vc::shell {

// The OsError for a GetLastError() value. Any thread.
OsError os_error_from_win32(unsigned long code);

// The GetLastError() value an NTSTATUS stands for (BCrypt reports NTSTATUS values). Any thread.
unsigned long win32_error_of_ntstatus(long status);

}  // namespace vc::shell
