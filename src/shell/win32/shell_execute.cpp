#include "src/shell/win32/shell_execute.h"

#include <windows.h>
// windows.h first: the headers below need its types.
#include <objbase.h>
#include <shellapi.h>

#include <array>
#include <string_view>

#include "src/shell/win32/wide_text.h"
#include "src/shell/win32/win32_error.h"

namespace vc::shell::win32 {

// The record's size that the system checks; a different layout would be refused or misread.
static_assert(sizeof(SHELLEXECUTEINFOW) == 112);

bool is_shell_execute_address(const std::string& address) {
  constexpr std::array<std::string_view, 4> kPrefixes = {"http:", "https:", "mailto:", "tel:"};
  for (std::string_view prefix : kPrefixes) {
    if (std::string_view(address).starts_with(prefix)) return true;
  }
  return false;
}

std::string quote_safe_address(const std::string& address) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string safe;
  safe.reserve(address.size());
  for (unsigned char c : address) {
    if (c == '"' || c < 0x20 || c == 0x7F) {
      safe += '%';
      safe += kHex[c >> 4];
      safe += kHex[c & 0xF];
    } else {
      safe += static_cast<char>(c);
    }
  }
  return safe;
}

web::Result<void, OsError> shell_execute_open(const std::string& address) {
  if (!is_shell_execute_address(address)) return web::fail(os_error_from_win32(ERROR_ACCESS_DENIED));
  std::wstring file = utf8_to_wide(quote_safe_address(address));

  // Shell handlers may be COM objects; the documentation asks callers to initialise COM first.
  // A thread that already has COM in another mode keeps it (RPC_E_CHANGED_MODE) and gets no
  // matching uninitialise.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = 0;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  BOOL opened = ShellExecuteExW(&info);
  DWORD error = opened ? ERROR_SUCCESS : GetLastError();

  if (SUCCEEDED(com)) CoUninitialize();
  if (!opened) return web::fail(os_error_from_win32(error));
  return web::Result<void, OsError>::ok();
}

}  // namespace vc::shell::win32
