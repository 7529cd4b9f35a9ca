// The set-up step: creates the program's only window, "main", with its web view on the app URL.
#pragma once

#include "src/shell/application.h"
#include "src/shell/shell_error.h"
#include "src/web/result.h"

namespace vc::app {

inline constexpr std::string_view kMainWindowLabel = "main";

// Creates the main window (title, sizes, callbacks) and starts loading the app URL. Main thread,
// once, from the event loop's ready report. Returns the window-creation error if the backend
// cannot make the window; ends the process with "app url must parse" if the compiled-in app URL
// does not parse (impossible with a well-formed product domain).
web::Result<void, shell::SetupError> create_main_window(shell::Application& app);

}  // namespace vc::app
