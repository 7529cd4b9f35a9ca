// The program's start-up: assembles the application and runs it until its window is closed.
#pragma once

#include <memory>

#include "src/shell/backend.h"

namespace vc::app {

// Runs the whole program on the calling (main) thread with the given platform backend; returns
// the exit code (0) after the main window is closed. Every start-up failure is fatal: the process
// ends with a message on standard error.
int run_shell(std::unique_ptr<shell::Backend> backend);

}  // namespace vc::app
