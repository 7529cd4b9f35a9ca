// Loopback TCP sockets for local servers such as the OAuth listener: listening sockets on
// 127.0.0.1 and [::1] sharing one port, accepted connections with bounded waits, and a wake-up
// that lets any thread end those waits at once, so stopping a server never needs a connection of
// its own (which could block behind a full accept queue).
//
// Every wait here is bounded by a std::chrono duration and also ends when the wake-up is
// signalled. Errors are the operating system's (OsError: "{message} (os error {code})").
//
// Each platform implements this header in its own folder: src/shell/posix/ (poll, eventfd) on
// Linux; a Windows build provides the Winsock counterpart. Nothing here names a platform type.
//
//   auto wakeup = LoopbackWakeup::create();          // shared with whoever may stop the server
//   auto server = LoopbackServer::bind(0, *wakeup);  // 127.0.0.1 and [::1], same port
//   while (!(*wakeup)->signalled()) {  // another thread stops it with (*wakeup)->signal()
//     auto accepted = server->accept(std::chrono::seconds(1));
//     if (accepted && *accepted) serve(**accepted);
//   }
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "src/shell/os_services.h"
#include "src/web/result.h"

namespace vc::shell {

// The accept queue of every listening socket.
inline constexpr int kLoopbackBacklog = 128;

// A latch that any thread can set once and every wait of the sockets it was given to notices at
// once. Setting it never blocks. Shared: the server and whoever may stop it each hold it.
class LoopbackWakeup {
 public:
  static web::Result<std::shared_ptr<LoopbackWakeup>, OsError> create();
  ~LoopbackWakeup();
  LoopbackWakeup(const LoopbackWakeup&) = delete;
  LoopbackWakeup& operator=(const LoopbackWakeup&) = delete;

  // Sets the latch. Any thread; repeating it changes nothing.
  void signal();
  bool signalled() const;
  // Waits until the latch is set or wait has passed; true when it is set.
  bool wait(std::chrono::milliseconds wait) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  explicit LoopbackWakeup(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One accepted connection. Closed when destroyed. Move-only.
class LoopbackConnection {
 public:
  struct Impl;
  explicit LoopbackConnection(std::unique_ptr<Impl> impl);
  LoopbackConnection(LoopbackConnection&&) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&&) noexcept;
  ~LoopbackConnection();

  // Waits (at most wait, or until the wake-up) for bytes and reads up to buffer.size() of them.
  // 0 means the peer has finished sending; a wait that ran out or was woken is an error (the
  // platform's time-out code).
  web::Result<size_t, OsError> read_some(std::span<char> buffer, std::chrono::milliseconds wait);
  // Writes all of data within wait (or until the wake-up); a peer that stops reading fails it.
  web::Result<void, OsError> write_all(std::string_view data, std::chrono::milliseconds wait);

 private:
  std::unique_ptr<Impl> impl_;
};

// Listening TCP sockets on 127.0.0.1 and [::1], bound to the same port, backlog kLoopbackBacklog,
// without an address-reuse option. Both loopbacks are held so that no other process can take the
// port on the one we left free and receive what a browser sends to "localhost" (browsers try
// [::1] first). Closed when destroyed. Move-only.
class LoopbackServer {
 public:
  // Binds port on both loopback addresses; port 0 lets the system choose one that is free on
  // both (a few tries). When the system has no IPv6 loopback at all, 127.0.0.1 alone is bound
  // (nobody can then listen on [::1] either). The error is the failing step's, e.g. "Address
  // already in use (os error 98)"; nothing stays open after a failure. wakeup ends accept's
  // waits and those of the connections it accepts.
  static web::Result<LoopbackServer, OsError> bind(uint16_t port,
                                                   std::shared_ptr<const LoopbackWakeup> wakeup);

  struct Impl;
  explicit LoopbackServer(std::unique_ptr<Impl> impl);
  LoopbackServer(LoopbackServer&&) noexcept;
  LoopbackServer& operator=(LoopbackServer&&) noexcept;
  ~LoopbackServer();

  // The port bound (never 0).
  uint16_t port() const;
  // Waits at most wait for a connection on either address and accepts it; nullopt when the wait
  // ran out or the wake-up was set. A failed accept is its error.
  web::Result<std::optional<LoopbackConnection>, OsError> accept(std::chrono::milliseconds wait);
  // Closes the listening sockets: the port is free again. Destruction does the same.
  void close();

 private:
  std::unique_ptr<Impl> impl_;
};

// The error a connection attempt to a port nobody listens on gets on this platform ("Connection
// refused (os error 111)" on Linux).
OsError connection_refused_error();

}  // namespace vc::shell
