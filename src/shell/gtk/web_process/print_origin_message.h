// The user message the UI process sends a page when the page has asked to print (the engine's
// print request names no frame). It has no parameter; the reply, of the same name, holds a
// boolean: true when every document in the page can script the top-level one, so that the
// request, wherever in the page it came from, is as good as the top-level document's own. The
// script that answers has its source address here too. Plain C++, shared by the UI process and
// the web-process extension.
#pragma once

#include "src/shell/shell_names.h"

namespace vc::shell::gtk::web_process {

inline constexpr const char* kPrintOriginMessage = kPrintOriginMessageName.c_str();
inline constexpr const char* kPrintScriptUri = kPrintScriptUriName.c_str();

}  // namespace vc::shell::gtk::web_process
