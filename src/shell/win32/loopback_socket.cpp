// The loopback sockets on Windows: Winsock 2 non-blocking sockets, WSAPoll over the listening
// sockets (or the connection) and the wake-up, which is a UDP socket on 127.0.0.1 connected to
// itself: signalling sends it one datagram that is never read, so once signalled it stays
// readable and every later wait ends at once too. Readiness is level-triggered as with poll(2)
// (event objects report a condition only once until the matching call is made again, and under
// Wine a connection could then wait unnoticed).
//
// The listening sockets and the wake-up take SO_EXCLUSIVEADDRUSE, so that no other process can
// bind the same port, with or without SO_REUSEADDR, while we hold it (nor send the wake-up a
// datagram from its own address); IPV6_V6ONLY keeps the [::1] socket to IPv6. Every socket is
// created without handle inheritance, so a program the process starts holds none of them.
#include <winsock2.h>
// winsock2.h first: ws2tcpip.h and windows.h need it before their own definitions.
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>
#include <vector>

#include "src/shell/loopback_port_choice.h"
#include "src/shell/loopback_socket.h"
#include "src/shell/win32/win32_error.h"

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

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

// A new socket of family and type, non-inheritable and non-blocking.
Result<Socket, OsError> new_socket(int family, int type, int protocol) {
  Socket socket(::WSASocketW(family, type, protocol, nullptr, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!socket.valid()) return fail(last_socket_error());
  u_long non_blocking = 1;
  if (::ioctlsocket(socket.get(), FIONBIO, &non_blocking) != 0) return fail(last_socket_error());
  return socket;
}

Result<void, OsError> use_exclusively(SOCKET socket) {
  const BOOL on = TRUE;
  if (::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
    return fail(last_socket_error());
  }
  return Result<void, OsError>::ok();
}

sockaddr_in ipv4_loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The wait's time left in WSAPoll's unit: whole milliseconds, rounded up, at most INT_MAX.
INT poll_timeout(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<INT>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

// Binds socket to the loopback address of its family and port, then listens.
Result<void, OsError> bind_and_listen(SOCKET socket, int family, uint16_t port) {
  // No other socket may bind this address while we hold it, whatever options it sets.
  auto exclusive = use_exclusively(socket);
  if (!exclusive) return exclusive;
  int bound = SOCKET_ERROR;
  if (family == AF_INET) {
    const sockaddr_in address = ipv4_loopback(port);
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

Result<Socket, OsError> listening_socket(int family, uint16_t port) {
  auto socket = new_socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (!socket) return socket;
  auto listening = bind_and_listen(socket->get(), family, port);
  if (!listening) return fail(std::move(listening).error());
  return socket;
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
  Socket datagram;  // UDP on 127.0.0.1, connected to itself
  std::atomic<bool> set{false};
};

struct LoopbackConnection::Impl {
  Socket socket;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

struct LoopbackServer::Impl {
  LoopbackPair<Socket> listening;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

namespace {

Readiness wait_for(SOCKET socket, SHORT events, const LoopbackWakeup& wakeup,
                   std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (wakeup.signalled()) return Readiness::kWoken;
    WSAPOLLFD ready[2] = {{socket, events, 0}, {wakeup.impl().datagram.get(), POLLRDNORM, 0}};
    const int polled =
        ::WSAPoll(ready, 2, poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled == SOCKET_ERROR) return Readiness::kFailed;
    if (ready[1].revents != 0) return Readiness::kWoken;
    if (ready[0].revents != 0) return Readiness::kReady;
    if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
  }
}

// A connection's wait for events: an error unless the socket became ready (a wait that ran out
// or was woken is a time-out).
Result<void, OsError> await_ready(SOCKET socket, SHORT events, const LoopbackWakeup& wakeup,
                                  std::chrono::steady_clock::time_point deadline) {
  switch (wait_for(socket, events, wakeup, deadline)) {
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
  auto datagram = new_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (!datagram) return fail(std::move(datagram).error());
  // Bound to a port of its own on 127.0.0.1 and connected to it: only datagrams from that
  // address, which nobody else can bind, are received.
  auto exclusive = use_exclusively(datagram->get());
  if (!exclusive) return fail(std::move(exclusive).error());
  const sockaddr_in any_port = ipv4_loopback(0);
  if (::bind(datagram->get(), reinterpret_cast<const sockaddr*>(&any_port), sizeof any_port) != 0) {
    return fail(last_socket_error());
  }
  auto port = local_port(datagram->get());
  if (!port) return fail(std::move(port).error());
  const sockaddr_in itself = ipv4_loopback(*port);
  if (::connect(datagram->get(), reinterpret_cast<const sockaddr*>(&itself), sizeof itself) != 0) {
    return fail(last_socket_error());
  }
  auto impl = std::make_unique<Impl>();
  impl->datagram = std::move(datagram).value();
  return std::shared_ptr<LoopbackWakeup>(new LoopbackWakeup(std::move(impl)));
}

LoopbackWakeup::LoopbackWakeup(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackWakeup::~LoopbackWakeup() = default;

void LoopbackWakeup::signal() {
  impl_->set.store(true);
  // Non-blocking; one datagram waiting is all that matters, so a second one may fail.
  const char one = 1;
  ::send(impl_->datagram.get(), &one, 1, 0);
}

bool LoopbackWakeup::signalled() const { return impl_->set.load(); }

bool LoopbackWakeup::wait(std::chrono::milliseconds wait) const {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!signalled()) {
    WSAPOLLFD ready{impl_->datagram.get(), POLLRDNORM, 0};
    const int polled =
        ::WSAPoll(&ready, 1, poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled == SOCKET_ERROR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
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
    const int got = ::recv(impl_->socket.get(), buffer.data(), chunk_length(buffer.size()), 0);
    if (got != SOCKET_ERROR) return static_cast<size_t>(got);
    if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(last_socket_error());
    auto ready = await_ready(impl_->socket.get(), POLLRDNORM, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
}

Result<void, OsError> LoopbackConnection::write_all(std::string_view data,
                                                    std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!data.empty()) {
    const int sent = ::send(impl_->socket.get(), data.data(), chunk_length(data.size()), 0);
    if (sent != SOCKET_ERROR) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(last_socket_error());
    auto ready = await_ready(impl_->socket.get(), POLLWRNORM, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
  return Result<void, OsError>::ok();
}

// ---- LoopbackServer

Result<LoopbackServer, OsError> LoopbackServer::bind(
    uint16_t port, std::shared_ptr<const LoopbackWakeup> wakeup) {
  auto started = start_winsock();
  if (!started) return fail(std::move(started).error());
  auto pair = bind_loopback_pair<Socket>(
      port,
      [](bool ipv6, uint16_t on_port) {
        return listening_socket(ipv6 ? AF_INET6 : AF_INET, on_port);
      },
      [](const Socket& socket) { return local_port(socket.get()); }, no_ipv6_loopback);
  if (!pair) return fail(std::move(pair).error());
  return LoopbackServer(std::make_unique<Impl>(Impl{std::move(pair).value(), std::move(wakeup)}));
}

LoopbackServer::LoopbackServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackServer::LoopbackServer(LoopbackServer&&) noexcept = default;
LoopbackServer& LoopbackServer::operator=(LoopbackServer&&) noexcept = default;
LoopbackServer::~LoopbackServer() = default;

uint16_t LoopbackServer::port() const { return impl_->listening.port; }

void LoopbackServer::close() {
  impl_->listening.ipv4.reset();
  impl_->listening.ipv6.reset();
}

Result<std::optional<LoopbackConnection>, OsError> LoopbackServer::accept(
    std::chrono::milliseconds wait) {
  using Accepted = std::optional<LoopbackConnection>;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (impl_->wakeup->signalled()) return Accepted();
    std::vector<WSAPOLLFD> ready = {{impl_->wakeup->impl().datagram.get(), POLLRDNORM, 0}};
    const auto& listening = impl_->listening;
    if (listening.ipv4.valid()) ready.push_back({listening.ipv4.get(), POLLRDNORM, 0});
    if (listening.ipv6) ready.push_back({listening.ipv6->get(), POLLRDNORM, 0});
    const int polled = ::WSAPoll(ready.data(), static_cast<ULONG>(ready.size()),
                                 poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled == SOCKET_ERROR) return fail(last_socket_error());
    if (ready[0].revents != 0 || polled == 0) return Accepted();
    for (size_t i = 1; i < ready.size(); ++i) {
      if (ready[i].revents == 0) continue;
      Socket socket(::accept(ready[i].fd, nullptr, nullptr));
      if (!socket.valid()) {
        // The peer gave up between the poll and the accept: nothing to accept after all.
        const int code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK || code == WSAECONNRESET || code == WSAEINTR) continue;
        return fail(os_error_from_win32(code));
      }
      // Non-blocking and not inherited, like the listening socket (which the accepted one is
      // not documented to copy in both respects).
      u_long non_blocking = 1;
      if (::ioctlsocket(socket.get(), FIONBIO, &non_blocking) != 0) {
        return fail(last_socket_error());
      }
      ::SetHandleInformation(reinterpret_cast<HANDLE>(socket.get()), HANDLE_FLAG_INHERIT, 0);
      auto connection = std::make_unique<LoopbackConnection::Impl>();
      connection->socket = std::move(socket);
      connection->wakeup = impl_->wakeup;
      return Accepted(LoopbackConnection(std::move(connection)));
    }
    if (std::chrono::steady_clock::now() >= deadline) return Accepted();
  }
}

OsError connection_refused_error() { return os_error_from_win32(WSAECONNREFUSED); }

}  // namespace vc::shell
