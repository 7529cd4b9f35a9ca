// Folders that only their user may enter. The engine's profile keeps the session's cookies (the
// HttpOnly ones included) and local storage in files whose modes follow the umask, 0644 under the
// common 022; on a system where homes are 0755 any local user could read them. So the shell's data,
// cache and state folders are kept at 0700, as browsers keep their profiles: made so, and tightened
// at every start when an older version or another program left them open.
#pragma once

#include <string>

#include "src/web/result.h"

namespace vc::shell::gtk {

// Makes the folder at path (and any missing parents, 0700) or, when it is there, sets its mode to
// 0700 unless it is that already. A symbolic link at path is never followed: it is left as it is,
// and reported. On failure, the reason, to be said after the path ("is a symbolic link", "cannot be
// made: <system text>"). Any thread.
web::Result<void, std::string> keep_private_folder(const std::string& path);

}  // namespace vc::shell::gtk
