// The loopback listener behind "plugin:oauth|start": a TCP socket on 127.0.0.1 and the thread
// body that serves it, one connection at a time, until it captures the browser's final address,
// is stopped, or is told to exit.
//
// Plain POSIX sockets rather than a library: the listener accepts, reads one request head into a
// fixed 4048-byte buffer, writes one short answer and closes, and its exact behaviour (backlog,
// no address reuse, which bytes end the wait, which errors are skipped) is what pages rely on.
// The HTTP servers Debian packages (libmicrohttpd, libsoup) own the accept loop, the buffering and
// the parsing and decide those things themselves.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A listening TCP socket on 127.0.0.1. Closes it when destroyed. Move-only.
class ListeningSocket {
 public:
  ListeningSocket(int fd, uint16_t port) : fd_(fd), port_(port) {}
  ListeningSocket(ListeningSocket&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}
  ListeningSocket& operator=(ListeningSocket&&) = delete;
  ~ListeningSocket() { close(); }

  int fd() const { return fd_; }
  // The port actually bound (never 0).
  uint16_t port() const { return port_; }
  void close();

 private:
  int fd_;
  uint16_t port_;
};

// Binds 127.0.0.1 on the first port of ports that can be bound and listened on (backlog 128, no
// address-reuse option), trying them in order; nullopt means port 0, the system's choice. Any
// thread.
web::Result<ListeningSocket, BindError> bind_loopback(
    const std::optional<std::vector<uint16_t>>& ports);

struct ListenerSettings {
  std::optional<std::string> response;      // the callback page's document
  std::optional<std::string> redirect_uri;  // set: answer every request with a redirect here
};

// Serves socket until the listener ends, then closes it; at most one event is raised, through
// emit, after the socket is closed. Blocks: run it on a thread of its own.
void run_listener(ListeningSocket socket, const ListenerSettings& settings, const Emitter& emit);

// Connects to 127.0.0.1:port and writes kStopMarker. Any thread; blocks while connecting.
web::Result<void, shell::OsError> send_stop_marker(uint16_t port);

}  // namespace vc::services::oauth
