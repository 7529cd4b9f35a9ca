// The name of the one isolated script world in which every script of the shell's own runs (the
// host-message relay, the folder-input watcher and the web-process extension's frame navigation
// script). Pages cannot reach an isolated world; the engine makes a global object for each world
// in every document, so the shell keeps to one world rather than one for each of its scripts.
// Read by the UI process and by the web-process extension.
#pragma once

#include "src/shell/shell_names.h"

namespace vc::shell::gtk {

inline constexpr const char* kShellScriptWorld = kShellScriptWorldName.c_str();

}  // namespace vc::shell::gtk
