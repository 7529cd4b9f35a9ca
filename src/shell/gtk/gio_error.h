// GIO's failures as operating-system errors: the "{message} (os error {number})" form in which
// pages see a failed open.
//
// On Linux (GIO's g_app_info_launch_default_for_uri) the handler process is started and not
// waited for, so a handler that exits non-zero, or whose program cannot even be executed, still
// counts as opened. A failure is reported in errno form wherever GLib derives GIO's error from
// one errno value: the errno's number and the system's message for it:
//   no handler registered for the scheme, or the handler's program missing from disk:
//       G_IO_ERROR_NOT_SUPPORTED -> "Operation not supported (os error 95)" (EOPNOTSUPP)
//   a file address that does not exist: G_IO_ERROR_NOT_FOUND -> "... (os error 2)" (ENOENT)
//   a spawn failure G_SPAWN_ERROR_X -> the errno X of execv() it is named after
// Any other error (G_IO_ERROR_FAILED, D-Bus errors) keeps GIO's own message, with the number 0,
// which no errno uses.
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
