// Why this process opens no window, found before the engine starts: the profile is in use by
// another process, or the engine's page sandbox cannot run here. The user is told in a dialog and
// on standard error, and the process ends with status 1. The program never goes on without the
// sandbox.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace vc::shell::gtk {

enum class StartRefusalKind {
  kProfileInUse,       // another process holds the profile's lock; detail: the profile folder
  kProfileUnusable,    // the lock cannot be taken; detail: the lock file and the reason
  kSandboxMissing,     // bubblewrap is not installed; detail: the path the engine runs
  kBusProxyMissing,    // xdg-dbus-proxy is not installed; detail: the path the engine runs
  kSandboxCannotRun,   // bubblewrap is there but does not start; detail: the system's reason
  kNamespacesRefused,  // bubblewrap cannot make the namespaces; detail: its own words
};

struct StartRefusal {
  StartRefusalKind kind;
  std::string detail;
};

// What the dialog says: a headline naming the cause and a paragraph with the remedy. The
// standard-error line is the two joined.
struct StartRefusalText {
  std::string headline;
  std::string remedy;
};
StartRefusalText start_refusal_text(const StartRefusal& refusal, std::string_view product_name);

// Prints the text on standard error and shows it in an error dialog with no owner window, titled
// product_name; calls closed once the user has closed it. Returns the dialog, (transfer none):
// GTK owns it until it is closed. UI thread, GTK initialised.
GtkWindow* show_start_refusal(const StartRefusal& refusal, const std::string& product_name,
                              std::function<void()> closed);

}  // namespace vc::shell::gtk
