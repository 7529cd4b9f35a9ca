// Whether the engine's page sandbox can run here, asked before anything of the engine starts.
#pragma once

#include <optional>

#include "src/shell/gtk/start_refusal.h"

namespace vc::shell::gtk {

// Tries the engine's page sandbox as the engine will use it: runs bubblewrap from the path the
// engine was built with, asking for the namespaces the engine asks for (a user namespace comes
// with them whenever bubblewrap runs unprivileged), and looks for the bus proxy the engine runs
// in the sandbox. nullopt when it works.
//
// Why at start and on the UI thread: when the engine's first web process cannot be sandboxed, the
// engine ends the program (SIGTRAP) with no word a user would understand, and it never runs a web
// process without the sandbox; so nothing of the engine may start before the answer, and there
// is no window yet. The probe takes a few milliseconds.
std::optional<StartRefusal> sandbox_probe();

}  // namespace vc::shell::gtk
