// The loopback listener behind "plugin:oauth|start": TCP sockets on 127.0.0.1 and [::1] (one
// port) and the thread body that serves them, one connection at a time, until it captures the
// browser's final address, is stopped, or is told to exit.
//
// Which requests count (RFC 8252 sections 8.3 and 8.4): only those that name the listener, with
// exactly one "Host" field equal to "127.0.0.1:PORT" or "localhost:PORT"; any other gets 400 and
// the listener goes on, so neither a page that rebinds its own host name to 127.0.0.1 nor a local
// process with a forged request can hand the app an address. In redirect mode the target must
// also be origin-form ("/" and a path), since the captured address is built from it. Holding
// [::1] as well means no other process can listen there on the same port and be sent what a
// browser addresses to "localhost" (browsers try [::1] first).
//
// The sockets are the layer's loopback sockets (src/shell/loopback_socket.h): the listener
// accepts, reads one request head into a fixed 4048-byte buffer, writes one short answer and
// closes, and its exact behaviour (backlog, no address reuse, which bytes end the wait, which
// errors are skipped) is what pages rely on. The HTTP servers Debian packages (libmicrohttpd,
// libsoup) own the accept loop, the buffering and the parsing and decide those things themselves.
//
// Stopping: every listener has a wake-up (a latch its waits watch), kept by the registry of live
// listeners under the listener's port. "plugin:oauth|cancel" sets it and returns; it never opens
// a connection, so a full accept queue cannot hold the UI thread.
//
// Connections (RFC 8252 section 7.3 loopback redirection): each is read until its request head is
// complete, the buffer is full, the peer stops sending, or kConnectionReadTimeout has passed since
// it was accepted. A browser may open a spare connection and send nothing on it, and a head may
// arrive in several TCP segments; the time-out keeps the first from holding the listener, and
// reading on keeps the second from losing the address. What arrived is then judged as one buffer:
// a head cut short is refused like any malformed one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/shell/loopback_socket.h"
#include "src/shell/os_services.h"
#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services::oauth {

// The bytes that stop a listener when a connection begins with them: all non-zero control
// characters (ENQ CAN EOT SUB), none of which can begin an HTTP request line or the empty lines
// allowed before one, so neither a browser request nor a short read equals it.
inline constexpr std::array<char, 4> kStopMarker = {'\x05', '\x18', '\x04', '\x1a'};

// The most a connection's request may take; a longer one is judged on its first bytes.
inline constexpr size_t kRequestBufferSize = 4048;

// How long after its acceptance a connection may take to deliver its request head.
inline constexpr std::chrono::seconds kConnectionReadTimeout{3};

inline constexpr std::string_view kUrlEvent = "oauth://url";
inline constexpr std::string_view kInvalidUrlEvent = "oauth://invalid-url";

// Raises an event; called from the listener thread.
using Emitter = std::function<void(std::string_view name, const web::Json& payload)>;

// Why no listening socket could be made.
struct BindError {
  // The last attempt's error; nullopt when there was no port to try.
  std::optional<shell::OsError> os_error;
};

// "could not resolve to any addresses" for an empty list, else the OS error's text.
std::string bind_error_text(const BindError& error);

// Binds the first port of ports that can be bound on both loopback addresses (see
// shell::LoopbackServer), trying them in order; nullopt means port 0, the system's choice. Any
// thread.
web::Result<shell::LoopbackServer, BindError> bind_loopback(
    const std::optional<std::vector<uint16_t>>& ports,
    std::shared_ptr<const shell::LoopbackWakeup> wakeup);

// The most listeners that may run at once in the process (the program has one oauth facility).
// Each holds a thread and three descriptors until it reports or is cancelled; a page that starts
// listeners without end would otherwise exhaust both.
inline constexpr size_t kMaxLiveListeners = 16;

// The answer to a start while kMaxLiveListeners run.
std::string too_many_listeners_text();

// The listeners alive in the process, by port, with the wake-up that stops each. Shared by the
// facility and every listener thread (which removes itself when it ends). Thread-safe.
class ListenerRegistry {
 public:
  // Takes a slot for a listener about to start; false when kMaxLiveListeners are taken.
  bool reserve();
  // Gives back a reserved slot whose listener did not start.
  void release();
  // The reserved slot's listener runs on port, stopped by wakeup.
  void attach(uint16_t port, std::shared_ptr<shell::LoopbackWakeup> wakeup);
  // Wakes the listener on port to stop (again, if it was told already and has not yet closed its
  // port). False when no listener of ours holds port: it never started, or it has closed the port
  // and removed itself. Never blocks on anything but the registry's lock.
  bool stop(uint16_t port);
  // The listener on port, stopped by wakeup, has ended: its slot is free.
  void remove(uint16_t port, const shell::LoopbackWakeup* wakeup);
  size_t live() const;

 private:
  mutable std::mutex mutex_;
  size_t slots_ = 0;
  std::map<uint16_t, std::shared_ptr<shell::LoopbackWakeup>> stoppable_;
};

struct ListenerSettings {
  std::optional<std::string> response;      // the callback page's document
  std::optional<std::string> redirect_uri;  // set: answer every request with a redirect here
};

// Serves server until the listener ends (stop marker, "/exit", a captured address, or wakeup),
// then closes it; at most one event is raised, through emit, after the port is free and
// on_closed has run. Blocks: run it on a thread of its own.
void run_listener(shell::LoopbackServer server, const shell::LoopbackWakeup& wakeup,
                  const ListenerSettings& settings, const std::function<void()>& on_closed,
                  const Emitter& emit);

}  // namespace vc::services::oauth
