// The tests' loopback sockets on Linux: BSD sockets with SO_RCVTIMEO as the receive limit.
#include "tests/unit/src/shell/loopback_test_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace vc::test {

intptr_t LoopbackTestSocket::open_socket(std::string_view host, uint16_t port, Role role) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(std::string(host).c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return kNone;
  }
  const int flags = SOCK_CLOEXEC | (role == Role::kBeginConnect ? SOCK_NONBLOCK : 0);
  int fd = ::socket(found->ai_family, SOCK_STREAM | flags, 0);
  bool ok = fd >= 0;
  if (ok && (role == Role::kListen || role == Role::kListenReusing)) {
    const int on = 1;
    // Has to come before bind, which is where the option takes effect.
    if (role == Role::kListenReusing) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ok = ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1) == 0;
  } else if (ok) {
    // 30 seconds and 0 microseconds; a receive that runs past it fails with EAGAIN, which
    // receive() records as a time-out.
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // On the non-blocking socket of kBeginConnect, EINPROGRESS means the handshake is under way,
    // so it counts as success; for kConnect any error is a failure.
    ok = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 ||
         (role == Role::kBeginConnect && errno == EINPROGRESS);
  }
  ::freeaddrinfo(found);
  // The exchange also sets fd to -1, which is kNone, so a failed call never returns a closed
  // descriptor.
  if (!ok && fd >= 0) ::close(std::exchange(fd, -1));
  return fd;
}

bool LoopbackTestSocket::settled() const {
  pollfd ready{static_cast<int>(handle_), POLLOUT, 0};
  // The zero timeout makes this a look, not a wait. poll reports POLLERR and POLLHUP even though
  // only POLLOUT is asked for, so a refused connection counts as settled too.
  return ::poll(&ready, 1, 0) == 1;
}

uint16_t LoopbackTestSocket::local_port() const {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return 0;
  }
  // Both address layouts keep the port in network byte order, hence ntohs.
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool LoopbackTestSocket::send(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that has gone is a failed send, not a SIGPIPE for the test.
    const ssize_t sent =
        ::send(static_cast<int>(handle_), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    // The kernel may take only part of the data; the loop goes on with the rest. Empty data
    // succeeds without a call.
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::optional<size_t> LoopbackTestSocket::receive(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::recv(static_cast<int>(handle_), buffer.data(), buffer.size(), 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    timed_out_ = errno == EAGAIN || errno == EWOULDBLOCK;
    return std::nullopt;
  }
}

void LoopbackTestSocket::shutdown_send() { ::shutdown(static_cast<int>(handle_), SHUT_WR); }

void LoopbackTestSocket::reset() {
  // Lingering on with a time of 0 makes the close drop unsent data and send a reset, so it must be
  // set before close().
  linger hard{1, 0};
  ::setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close();
}

void LoopbackTestSocket::close() {
  // The handle is cleared as it is closed, so a second call, such as the destructor's after
  // reset(), cannot close a descriptor number that has since been reused.
  if (handle_ != kNone) ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

// Written out with Linux's own error numbers instead of being built by the shell's error code, so
// the tests check that code's wording as well.
std::string address_in_use_text() { return "Address already in use (os error 98)"; }
std::string connection_refused_text() { return "Connection refused (os error 111)"; }
std::string timed_out_text() { return "Connection timed out (os error 110)"; }

}  // namespace vc::test
