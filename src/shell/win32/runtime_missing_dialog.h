// The dialog shown when no WebView2 runtime is available as the main window's web view is to be
// created: a task dialog without owner, title "Error", the error icon, no main instruction, the
// three paragraphs below and one OK button; Escape and the close box dismiss it too. Its link
// opens the runtime's download page with the default handler and leaves the dialog open.
#pragma once

#include <string_view>

#include "src/shell/os_services.h"

namespace vc::shell::win32 {

// The runtime's download page: the link's target and its visible text.
inline constexpr std::wstring_view kRuntimeDownloadAddress =
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The content in task-dialog markup: three paragraphs separated by blank lines, the second ending
// in the link.
std::wstring runtime_missing_dialog_content();

// Shows the dialog and returns once it is closed: IDOK for the OK button, IDCANCEL for Escape or
// the close box, 0 if the dialog could not be shown. Blocks the calling thread (the UI thread at
// start-up, by design: there is nothing else to do until the user has read it). A click on the
// link opens the address with shell_execute_open on a thread started through os and detached; the
// outcome is not shown.
int show_runtime_missing_dialog(OsServices& os);

}  // namespace vc::shell::win32
