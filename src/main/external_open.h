// The external open: hands an http or https address to the desktop's default handler (the user's
// browser) on a thread of its own, so the UI thread never waits for the desktop. Used by the
// navigation and new-window policies; the outcome is not reported to anyone.
#pragma once

#include <memory>

#include "src/shell/os_services.h"
#include "src/web/url.h"

namespace vc::app {

// The stack of each external-open thread: the platform's usual default, stated so it does not
// depend on the process's limits.
inline constexpr size_t kExternalOpenStackSize = 2 * 1024 * 1024;

// If url is http or https, starts one new detached, unnamed thread with a 2 MiB stack that asks
// os to open url's serialised text with the default handler and discards the outcome; any other
// scheme does nothing. Each call starts its own thread: nothing is queued or merged. Any thread
// may call; the thread shares os, so it stays alive as long as the thread needs it. Ends the
// process with "failed to spawn thread" if the thread cannot be created.
void open_externally(std::shared_ptr<shell::OsServices> os, const web::Url& url);

}  // namespace vc::app
