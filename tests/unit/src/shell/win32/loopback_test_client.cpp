// The tests' loopback sockets on Windows: Winsock 2, with SO_RCVTIMEO as the receive limit and a
// poll as the send's.
#include <winsock2.h>
// winsock2.h first: ws2tcpip.h needs it.
#include <ws2tcpip.h>

#include <algorithm>
#include <string>
#include <utility>

#include "src/shell/win32/win32_error.h"
#include "tests/unit/src/shell/loopback_test_client.h"

namespace vc::test {
namespace {

SOCKET socket_of(intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

intptr_t LoopbackTestSocket::open_socket(std::string_view host, uint16_t port, Role role) {
  static_assert(kNone == static_cast<intptr_t>(INVALID_SOCKET));
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return kNone;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(std::string(host).c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return kNone;
  }
  SOCKET socket = ::WSASocketW(found->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  bool ok = socket != INVALID_SOCKET;
  if (ok && (role == Role::kListen || role == Role::kListenReusing)) {
    const BOOL on = TRUE;
    if (role == Role::kListenReusing) {
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    }
    ok = ::bind(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
         ::listen(socket, 1) == 0;
  } else if (ok) {
    // Sends wait for room with a limit of their own (send below).
    const DWORD limit_ms = 30'000;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms),
                 sizeof limit_ms);
    u_long non_blocking = role == Role::kBeginConnect ? 1 : 0;
    ::ioctlsocket(socket, FIONBIO, &non_blocking);
    ok = ::connect(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 ||
         (role == Role::kBeginConnect && WSAGetLastError() == WSAEWOULDBLOCK);
  }
  ::freeaddrinfo(found);
  if (!ok && socket != INVALID_SOCKET) ::closesocket(std::exchange(socket, INVALID_SOCKET));
  return static_cast<intptr_t>(socket);
}

bool LoopbackTestSocket::settled() const {
  // Writable once connected, in the error set once refused; a zero wait looks without waiting.
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket_of(handle_), &writable);
  FD_SET(socket_of(handle_), &failed);
  timeval now{0, 0};
  return ::select(0, nullptr, &writable, &failed, &now) > 0;
}

uint16_t LoopbackTestSocket::local_port() const {
  sockaddr_storage bound{};
  int length = sizeof bound;
  if (::getsockname(socket_of(handle_), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return 0;
  }
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool LoopbackTestSocket::send(std::string_view data) {
  // Without waiting inside send: under Wine a blocking send does not always learn that the peer
  // closed with data unread (a reset), and waited out a 30 s send limit instead, while a poll
  // sees the reset. So each send takes what fits, and the wait for room is a poll of 30 s at most.
  const SOCKET socket = socket_of(handle_);
  u_long non_blocking = 1;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  bool sent_all = true;
  while (!data.empty()) {
    const int piece = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
    const int sent = ::send(socket, data.data(), piece, 0);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    WSAPOLLFD room{socket, POLLWRNORM, 0};
    if (sent == 0 || WSAGetLastError() != WSAEWOULDBLOCK || ::WSAPoll(&room, 1, 30'000) != 1 ||
        (room.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      sent_all = false;
      break;
    }
  }
  non_blocking = 0;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  return sent_all;
}

std::optional<size_t> LoopbackTestSocket::receive(std::span<char> buffer) {
  const int piece = static_cast<int>(std::min<size_t>(buffer.size(), 1 << 20));
  const int got = ::recv(socket_of(handle_), buffer.data(), piece, 0);
  if (got >= 0) return static_cast<size_t>(got);
  timed_out_ = WSAGetLastError() == WSAETIMEDOUT;
  return std::nullopt;
}

void LoopbackTestSocket::shutdown_send() { ::shutdown(socket_of(handle_), SD_SEND); }

void LoopbackTestSocket::reset() {
  linger hard{1, 0};
  ::setsockopt(socket_of(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
               sizeof hard);
  close();
}

void LoopbackTestSocket::close() {
  if (handle_ != kNone) ::closesocket(socket_of(std::exchange(handle_, kNone)));
}

// The system's own messages: Windows and Wine word them differently, and Wine has none for some
// codes; the codes are the same everywhere.
std::string address_in_use_text() { return shell::os_error_from_win32(WSAEADDRINUSE).text(); }
std::string connection_refused_text() {
  return shell::os_error_from_win32(WSAECONNREFUSED).text();
}
std::string timed_out_text() { return shell::os_error_from_win32(WSAETIMEDOUT).text(); }

}  // namespace vc::test
