// The loopback sockets on Windows: Winsock 2 with one event object per socket (WSAEventSelect,
// which also makes the socket non-blocking) and a manual-reset event as the wake-up; every wait
// is a WSAWaitForMultipleEvents over the socket's events and the wake-up. The wake-up is never
// reset, so once signalled every later wait ends at once too.
//
// Winsock's network events are edge-like: a socket's event is set when its condition arises and
// is set again only after the call that the condition concerns (accept, recv, send) has been made
// once more. So each step clears the event first, then tries the call, and waits only when the
// call would block: whatever arrives after the attempt sets the event again.
//
// The listening sockets take SO_EXCLUSIVEADDRUSE, so that no other process can bind the same
// port, with or without SO_REUSEADDR, while the server holds it; IPV6_V6ONLY keeps the [::1]
// socket to IPv6. Every socket is created without handle inheritance, so a program the process
// starts holds none of them.
#include <winsock2.h>
// winsock2.h first: ws2tcpip.h and windows.h need it before their own definitions.
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "src/shell/loopback_socket.h"
#include "src/shell/win32/win32_error.h"

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

// How often bind(0) asks the system for a new port when the one it chose for 127.0.0.1 is
// already taken on [::1].
constexpr int kPortChoiceAttempts = 16;

OsError last_socket_error() { return os_error_from_win32(WSAGetLastError()); }

// Winsock is started once per process, on first use, and stays started until the process ends
// (threads that still hold sockets may outlive any point where it could be cleaned up).
Result<void, OsError> start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return fail(os_error_from_win32(static_cast<unsigned long>(started)));
  return Result<void, OsError>::ok();
}

// A socket closed when it goes out of scope.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET socket) : socket_(socket) {}
  Socket(Socket&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      reset();
      socket_ = std::exchange(other.socket_, INVALID_SOCKET);
    }
    return *this;
  }
  ~Socket() { reset(); }
  SOCKET get() const { return socket_; }
  bool valid() const { return socket_ != INVALID_SOCKET; }
  void reset() {
    if (socket_ != INVALID_SOCKET) ::closesocket(std::exchange(socket_, INVALID_SOCKET));
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// A manual-reset event object closed when it goes out of scope.
class Event {
 public:
  Event() = default;
  explicit Event(WSAEVENT event) : event_(event) {}
  Event(Event&& other) noexcept : event_(std::exchange(other.event_, WSA_INVALID_EVENT)) {}
  Event& operator=(Event&& other) noexcept {
    if (this != &other) {
      reset();
      event_ = std::exchange(other.event_, WSA_INVALID_EVENT);
    }
    return *this;
  }
  ~Event() { reset(); }
  WSAEVENT get() const { return event_; }
  bool valid() const { return event_ != WSA_INVALID_EVENT; }
  void reset() {
    if (event_ != WSA_INVALID_EVENT) ::WSACloseEvent(std::exchange(event_, WSA_INVALID_EVENT));
  }

 private:
  WSAEVENT event_ = WSA_INVALID_EVENT;
};

// A socket and the event its network events set. The socket is closed before the event.
struct SelectedSocket {
  Event event;
  Socket socket;

  void reset() {
    socket.reset();
    event.reset();
  }
  // Clears the event and the record of network events, before the call that may block.
  void clear() const {
    WSANETWORKEVENTS seen;
    ::WSAEnumNetworkEvents(socket.get(), event.get(), &seen);
  }
};

// Ties socket to a new event for events; the socket becomes non-blocking.
Result<SelectedSocket, OsError> select_events(Socket socket, long events) {
  SelectedSocket selected;
  selected.event = Event(::WSACreateEvent());
  if (!selected.event.valid()) return fail(last_socket_error());
  if (::WSAEventSelect(socket.get(), selected.event.get(), events) != 0) {
    return fail(last_socket_error());
  }
  selected.socket = std::move(socket);
  return selected;
}

// The wait's time left in Winsock's unit: whole milliseconds, rounded up, short of WSA_INFINITE.
DWORD wait_timeout(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::clamp<decltype(ms)>(ms, 0, WSA_INFINITE - 1));
}

// Binds socket to the loopback address of its family and port, then listens.
Result<void, OsError> bind_and_listen(SOCKET socket, int family, uint16_t port) {
  const BOOL on = TRUE;
  // No other socket may bind this address while we hold it, whatever options it sets.
  if (::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
    return fail(last_socket_error());
  }
  int bound = SOCKET_ERROR;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    // Only IPv6 on this socket: [::1] and 127.0.0.1 are separate sockets anyway.
    const DWORD only = 1;
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only),
                 sizeof only);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr.s6_addr[15] = 1;  // ::1
    bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  if (bound != 0 || ::listen(socket, kLoopbackBacklog) != 0) return fail(last_socket_error());
  return Result<void, OsError>::ok();
}

Result<SelectedSocket, OsError> listening_socket(int family, uint16_t port) {
  Socket socket(::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!socket.valid()) return fail(last_socket_error());
  auto listening = bind_and_listen(socket.get(), family, port);
  if (!listening) return fail(std::move(listening).error());
  return select_events(std::move(socket), FD_ACCEPT);
}

Result<uint16_t, OsError> local_port(SOCKET socket) {
  sockaddr_in bound{};
  int length = sizeof bound;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return fail(last_socket_error());
  }
  return static_cast<uint16_t>(ntohs(bound.sin_port));
}

// Whether an IPv6 bind failed because the system has no IPv6 loopback (IPv6 disabled or absent).
bool no_ipv6_loopback(const OsError& error) {
  return error.code == WSAEAFNOSUPPORT || error.code == WSAEADDRNOTAVAIL ||
         error.code == WSAEPROTONOSUPPORT;
}

// What a wait over some sockets' events and the wake-up saw.
enum class Readiness { kReady, kWoken, kTimedOut, kFailed };

}  // namespace

struct LoopbackWakeup::Impl {
  Event event;
  std::atomic<bool> set{false};
};

struct LoopbackConnection::Impl {
  SelectedSocket selected;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

struct LoopbackServer::Impl {
  SelectedSocket ipv4;
  SelectedSocket ipv6;  // not valid when the system has no IPv6 loopback
  uint16_t port = 0;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

namespace {

// Waits until one of events is set (kReady), the wake-up is set, or deadline has passed.
Readiness wait_for(const std::vector<WSAEVENT>& events, const LoopbackWakeup& wakeup,
                   std::chrono::steady_clock::time_point deadline) {
  if (wakeup.signalled()) return Readiness::kWoken;
  std::vector<WSAEVENT> watched = {wakeup.impl().event.get()};
  watched.insert(watched.end(), events.begin(), events.end());
  const DWORD waited =
      ::WSAWaitForMultipleEvents(static_cast<DWORD>(watched.size()), watched.data(), FALSE,
                                 wait_timeout(deadline - std::chrono::steady_clock::now()), FALSE);
  if (waited == WSA_WAIT_FAILED) return Readiness::kFailed;
  if (waited == WSA_WAIT_TIMEOUT) return Readiness::kTimedOut;
  if (waited == WSA_WAIT_EVENT_0 || wakeup.signalled()) return Readiness::kWoken;
  return Readiness::kReady;
}

// A connection's wait for its next network event: an error unless one came (a wait that ran
// out or was woken is a time-out).
Result<void, OsError> await_ready(const SelectedSocket& selected, const LoopbackWakeup& wakeup,
                                  std::chrono::steady_clock::time_point deadline) {
  switch (wait_for({selected.event.get()}, wakeup, deadline)) {
    case Readiness::kReady:
      return Result<void, OsError>::ok();
    case Readiness::kFailed:
      return fail(last_socket_error());
    case Readiness::kWoken:
    case Readiness::kTimedOut:
      break;
  }
  return fail(os_error_from_win32(WSAETIMEDOUT));
}

// The largest piece one recv or send takes: their lengths are ints.
int chunk_length(size_t size) { return static_cast<int>(std::min<size_t>(size, 1 << 30)); }

}  // namespace

// ---- LoopbackWakeup

Result<std::shared_ptr<LoopbackWakeup>, OsError> LoopbackWakeup::create() {
  auto started = start_winsock();
  if (!started) return fail(std::move(started).error());
  auto impl = std::make_unique<Impl>();
  impl->event = Event(::WSACreateEvent());
  if (!impl->event.valid()) return fail(last_socket_error());
  return std::shared_ptr<LoopbackWakeup>(new LoopbackWakeup(std::move(impl)));
}

LoopbackWakeup::LoopbackWakeup(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackWakeup::~LoopbackWakeup() = default;

void LoopbackWakeup::signal() {
  impl_->set.store(true);
  ::WSASetEvent(impl_->event.get());
}

bool LoopbackWakeup::signalled() const { return impl_->set.load(); }

bool LoopbackWakeup::wait(std::chrono::milliseconds wait) const {
  if (!signalled()) {
    WSAEVENT event = impl_->event.get();
    ::WSAWaitForMultipleEvents(1, &event, FALSE,
                               wait_timeout(std::max(wait, std::chrono::milliseconds(0))), FALSE);
  }
  return signalled();
}

// ---- LoopbackConnection

LoopbackConnection::LoopbackConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackConnection::LoopbackConnection(LoopbackConnection&&) noexcept = default;
LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&&) noexcept = default;
LoopbackConnection::~LoopbackConnection() = default;

Result<size_t, OsError> LoopbackConnection::read_some(std::span<char> buffer,
                                                      std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    impl_->selected.clear();
    const int got =
        ::recv(impl_->selected.socket.get(), buffer.data(), chunk_length(buffer.size()), 0);
    if (got != SOCKET_ERROR) return static_cast<size_t>(got);
    if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(last_socket_error());
    auto ready = await_ready(impl_->selected, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
}

Result<void, OsError> LoopbackConnection::write_all(std::string_view data,
                                                    std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!data.empty()) {
    impl_->selected.clear();
    const int sent =
        ::send(impl_->selected.socket.get(), data.data(), chunk_length(data.size()), 0);
    if (sent != SOCKET_ERROR) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(last_socket_error());
    auto ready = await_ready(impl_->selected, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
  return Result<void, OsError>::ok();
}

// ---- LoopbackServer

Result<LoopbackServer, OsError> LoopbackServer::bind(
    uint16_t port, std::shared_ptr<const LoopbackWakeup> wakeup) {
  auto started = start_winsock();
  if (!started) return fail(std::move(started).error());
  OsError last_error;
  const int attempts = port == 0 ? kPortChoiceAttempts : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    auto impl = std::make_unique<Impl>();
    impl->wakeup = wakeup;
    auto ipv4 = listening_socket(AF_INET, port);
    if (!ipv4) return fail(std::move(ipv4).error());
    impl->ipv4 = std::move(ipv4).value();
    // The port actually bound: with port 0 the system chose it.
    auto bound_port = local_port(impl->ipv4.socket.get());
    if (!bound_port) return fail(std::move(bound_port).error());
    impl->port = *bound_port;
    auto ipv6 = listening_socket(AF_INET6, impl->port);
    if (ipv6) {
      impl->ipv6 = std::move(ipv6).value();
    } else if (!no_ipv6_loopback(ipv6.error())) {
      // [::1] on this port belongs to someone else; with a chosen port, choose again.
      last_error = std::move(ipv6).error();
      continue;
    }
    return LoopbackServer(std::move(impl));
  }
  return fail(std::move(last_error));
}

LoopbackServer::LoopbackServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackServer::LoopbackServer(LoopbackServer&&) noexcept = default;
LoopbackServer& LoopbackServer::operator=(LoopbackServer&&) noexcept = default;
LoopbackServer::~LoopbackServer() = default;

uint16_t LoopbackServer::port() const { return impl_->port; }

void LoopbackServer::close() {
  impl_->ipv4.reset();
  impl_->ipv6.reset();
}

Result<std::optional<LoopbackConnection>, OsError> LoopbackServer::accept(
    std::chrono::milliseconds wait) {
  using Accepted = std::optional<LoopbackConnection>;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (impl_->wakeup->signalled()) return Accepted();
    std::vector<WSAEVENT> events;
    for (const SelectedSocket* listening : {&impl_->ipv4, &impl_->ipv6}) {
      if (!listening->socket.valid()) continue;
      events.push_back(listening->event.get());
      listening->clear();
      Socket socket(::accept(listening->socket.get(), nullptr, nullptr));
      if (!socket.valid()) {
        // Nobody waiting, or the peer gave up before we came to it: nothing to accept here.
        const int code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK || code == WSAECONNRESET || code == WSAEINTR) continue;
        return fail(os_error_from_win32(code));
      }
      // The accepted socket inherits the listening socket's event selection: it gets its own.
      auto selected = select_events(std::move(socket), FD_READ | FD_WRITE | FD_CLOSE);
      if (!selected) return fail(std::move(selected).error());
      auto connection = std::make_unique<LoopbackConnection::Impl>();
      connection->selected = std::move(selected).value();
      connection->wakeup = impl_->wakeup;
      return Accepted(LoopbackConnection(std::move(connection)));
    }
    switch (wait_for(events, *impl_->wakeup, deadline)) {
      case Readiness::kReady:
        continue;
      case Readiness::kFailed:
        return fail(last_socket_error());
      case Readiness::kWoken:
      case Readiness::kTimedOut:
        return Accepted();
    }
  }
}

OsError connection_refused_error() { return os_error_from_win32(WSAECONNREFUSED); }

}  // namespace vc::shell
