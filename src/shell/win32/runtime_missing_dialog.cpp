#include "src/shell/win32/runtime_missing_dialog.h"

#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>

#include "src/shell/win32/shell_execute.h"
#include "src/shell/win32/wide_text.h"

namespace vc::shell::win32 {
namespace {

HRESULT CALLBACK on_notification(HWND, UINT notification, WPARAM, LPARAM lparam,
                                 LONG_PTR reference) noexcept {
  if (notification == TDN_HYPERLINK_CLICKED) {
    auto& os = *reinterpret_cast<OsServices*>(reference);
    // The link's own target (the markup's href), opened off the UI thread; the dialog stays.
    std::string address = wide_to_utf8(reinterpret_cast<const wchar_t*>(lparam));
    ThreadOptions options;
    options.name = "open-download-page";
    // The thread owns the address and nothing else, so it may outlive the dialog and os.
    (void)os.spawn_detached(options, [address] { (void)shell_execute_open(address); });
  }
  return S_OK;  // for TDN_BUTTON_CLICKED: let the button close the dialog
}

}  // namespace

std::wstring runtime_missing_dialog_content() {
  std::wstring address(kRuntimeDownloadAddress);
  return L"Could not find the WebView2 Runtime.\n\n"
         L"Make sure it is installed or download it from <A HREF=\"" +
         address + L"\">" + address +
         L"</A>\n\n"
         L"You may have it installed on another user account, but it is not available for this "
         L"one.";
}

int show_runtime_missing_dialog(OsServices& os) {
  std::wstring content = runtime_missing_dialog_content();
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  // Hyperlinks: the <A> markup becomes a link; cancellation: Escape and the close box end the
  // dialog although it has no Cancel button.
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = nullptr;
  config.pszContent = content.c_str();
  config.pfCallback = on_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&os);
  int button = 0;
  if (FAILED(TaskDialogIndirect(&config, &button, nullptr, nullptr))) return 0;
  return button;
}

}  // namespace vc::shell::win32
