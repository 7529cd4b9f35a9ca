#include "src/shell/win32/win32_error.h"

#include <windows.h>
// windows.h first: winternl.h needs its types.
#include <winternl.h>

#include "src/shell/win32/wide_text.h"

namespace vc::shell {

OsError os_error_from_win32(unsigned long code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  // System messages end in "\r\n" (some in ".\r\n" or a space); the line break goes, the rest
  // stays as the system wrote it.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) message = L"Unknown error";
  return OsError{static_cast<int>(code), wide_to_utf8(message)};
}

unsigned long win32_error_of_ntstatus(long status) { return RtlNtStatusToDosError(status); }

}  // namespace vc::shell
