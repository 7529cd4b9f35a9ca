// GIO's failures as operating-system errors: the "{message} (os error {number})" form in which
// pages see a failed open. See OsServices::open_with_default_handler for the mapping's rules.
#pragma once

#include <glib.h>

#include "src/shell/os_services.h"

namespace vc::shell::gtk {

// The errno that error stands for: the GIO, spawn and file error codes that GLib itself derives
// from one errno value (g_io_error_from_errno, g_file_error_from_errno, and the spawn codes named
// after an execv() error), or 0 for every other code and domain.
int errno_of_gio_error(const GError& error);

// errno form (the system's message for the errno and its number) when errno_of_gio_error finds
// one; otherwise GIO's own message and the number 0. Any thread.
OsError os_error_from_gio(const GError& error);

}  // namespace vc::shell::gtk
