// Opening an address with its default handler on Windows: the extended shell-execute call, the
// one open operation of the Windows backend (external open and "plugin:opener|open_url").
#pragma once

#include <string>

#include "src/shell/os_services.h"

namespace vc::shell::win32 {

// The schemes an address may have to reach ShellExecuteExW, compared case-sensitively with its
// start: "http:", "https:", "mailto:", "tel:". Every caller admits no others (the external open
// takes parsed http and https addresses, the opener's scope the four patterns), and Windows would
// hand any other text to whatever it is associated with (a file, a program, a shell folder); Wine
// even shows a blocking error box for an unknown one.
bool is_shell_execute_address(const std::string& address);

// The address with '"' and the control characters (below U+0020, and U+007F) percent-encoded,
// everything else unchanged. The system puts the address into the handler's command line inside
// quotes ("%1"), so a quote in it would end the argument and let a page append arguments of its
// choice to the browser's or mail program's command line; a line break could do the same in a
// handler started through a script. No parsed URL carries either unencoded (the URL parser writes
// a quote as %22 and drops or encodes control characters), so the address means the same.
std::string quote_safe_address(const std::string& address);

// ShellExecuteExW with a SHELLEXECUTEINFOW record of size 112: no mask flags, no owner window, no
// verb (the handler's default action), the quote-safe address as the file (UTF-16), no
// parameters, no working directory, SW_SHOWNORMAL. Runs on the calling thread, which it initialises for COM (apartment
// threaded, as the shell's handlers may need) for the call's length, and blocks until the system
// answers; never call it on the UI thread. An address that fails is_shell_execute_address is
// refused with ERROR_ACCESS_DENIED before anything is called. Otherwise a failure is
// GetLastError() with its system message.
web::Result<void, OsError> shell_execute_open(const std::string& address);

// The platform threads and random bytes, with the open above.
class ShellExecuteOsServices : public PlatformOsServices {
 public:
  web::Result<void, OsError> open_with_default_handler(const std::string& address) override {
    return shell_execute_open(address);
  }
};

}  // namespace vc::shell::win32
