// The UI-process end of the navigation gate. Each web process runs our extension
// (web_process/navigation_gate_extension.cpp), which asks, before a page's top-level http(s)
// request leaves, whether the navigation policy allows that address; this end serves the questions
// on the GTK main loop over a Unix socket in a private folder and answers with the window's verdict,
// so a refused address is stopped before the server sees it (redirect hops included). The window's
// record of hops opens the browser for it exactly once, whichever checks the hop meets. The
// extension stops a refused first request by sending it to a scheme of ours, which this end fails
// as cancelled: the window keeps its page, shows no error page, and the address is not judged
// again.
//
// The gate is the second line: top-level navigations are decided at the navigation-action
// decision, before the engine leaves the page (top_level_navigation.h); by the time a request
// leaves, the page's loads have been stopped. The gate catches what got past that: redirect hops,
// and first hops the page could not be asked about in time. The response-decision check in
// WebViewHost stays behind it: it covers a web process that could not reach the gate (no
// extension installed, time-out, channel failure).
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/shell/facility.h"
#include "src/shell/gtk/gobject_ref.h"
#include "src/shell/gtk/signal_connection.h"
#include "src/shell/os_services.h"

namespace vc::shell::gtk {

class NavigationGate {
 public:
  // The verdict of the window whose web view has this page identifier
  // (webkit_web_view_get_page_id) on a top-level address, or nothing when no window has it.
  // Called on the UI thread; may start the external open of a refused address.
  using Judge =
      std::function<std::optional<NavigationVerdict>(uint64_t page_id, std::string_view address)>;

  // Starts serving the gate, registers the scheme refused requests are sent to, and points the
  // context's web processes at the extension, with the socket's path as their initialization
  // data, and binds both into the web processes' sandbox.
  // Call before the context starts any web process. On failure (extension not found next to the
  // executable, socket unavailable) writes one line to stderr and returns null: the shell then
  // runs with the response check only. UI thread only; `judge` is called, on the UI thread, until
  // the gate is destroyed.
  static std::unique_ptr<NavigationGate> open(WebKitWebContext* context, OsServices& os,
                                              Judge judge);

  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;
  ~NavigationGate();

  // Connection callbacks, for the trampolines.
  // Starts reading questions from a web process's connection (it must be of our own user).
  void accept(GSocketConnection* connection);
  // The answer byte to one question line (without its line feed); nothing for a line that is not
  // a question, upon which the connection is dropped.
  std::optional<char> answer(std::string_view line);

 private:
  explicit NavigationGate(Judge judge);

  Judge judge_;
  GObjectRef<GSocketService> service_;
  SignalConnection incoming_;  // after the service: disconnected while it is still alive
  // Cancelled when the gate goes, so reads still pending on its connections end without it.
  GObjectRef<GCancellable> closing_;
  // The socket's folder and file, removed when the gate goes.
  std::string folder_;
  std::string path_;
};

}  // namespace vc::shell::gtk
