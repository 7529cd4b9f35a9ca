// The loopback sockets on Linux: poll(2) over the listening sockets (or the connection) and an
// eventfd that serves as the wake-up. The eventfd is never read, so once signalled it stays
// readable and every later wait ends at once too.
#include "src/shell/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "src/shell/loopback_port_choice.h"

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

int poll_timeout(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

// Binds fd to the loopback address of its family and port, then listens.
//
// SO_REUSEADDR lets the bind succeed while connections that a listener on this port closed wait
// out TIME_WAIT (about a minute), so a port is free for the next listener as soon as the last one
// has closed it. It does not share the port: the kernel refuses a second bind to an address and
// port that a socket is listening on, whatever its options (that would take SO_REUSEPORT).
Result<void, OsError> bind_and_listen(int fd, int family, uint16_t port) {
  const int reuse = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
    return fail(os_error_from_errno(errno));
  }
  int bound = -1;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    // Only IPv6 on this socket: [::1] and 127.0.0.1 are separate sockets anyway.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  if (bound != 0 || ::listen(fd, kLoopbackBacklog) != 0) return fail(os_error_from_errno(errno));
  return Result<void, OsError>::ok();
}

Result<Descriptor, OsError> listening_socket(int family, uint16_t port) {
  Descriptor fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return fail(os_error_from_errno(errno));
  auto listening = bind_and_listen(fd.get(), family, port);
  if (!listening) return fail(std::move(listening).error());
  return fd;
}

Result<uint16_t, OsError> local_port(int fd) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return fail(os_error_from_errno(errno));
  }
  return static_cast<uint16_t>(ntohs(bound.sin_port));
}

// Whether an IPv6 bind failed because the system has no IPv6 loopback (IPv6 disabled or absent).
bool no_ipv6_loopback(const OsError& error) {
  return error.code == EAFNOSUPPORT || error.code == EADDRNOTAVAIL;
}

// What a wait over fd (for events) and the wake-up saw.
enum class Readiness { kReady, kWoken, kTimedOut, kFailed };

Readiness wait_for(int fd, short events, const LoopbackWakeup& wakeup,
                   std::chrono::steady_clock::time_point deadline);

}  // namespace

struct LoopbackWakeup::Impl {
  Descriptor event;
  std::atomic<bool> set{false};
};

struct LoopbackConnection::Impl {
  Descriptor fd;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

struct LoopbackServer::Impl {
  LoopbackPair<Descriptor> listening;
  std::shared_ptr<const LoopbackWakeup> wakeup;
};

namespace {

Readiness wait_for(int fd, short events, const LoopbackWakeup& wakeup,
                   std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (wakeup.signalled()) return Readiness::kWoken;
    pollfd ready[2] = {{fd, events, 0}, {wakeup.impl().event.get(), POLLIN, 0}};
    const int polled =
        ::poll(ready, 2, poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Readiness::kFailed;
    if (ready[1].revents != 0) return Readiness::kWoken;
    if (ready[0].revents != 0) return Readiness::kReady;
    if (std::chrono::steady_clock::now() >= deadline) return Readiness::kTimedOut;
  }
}

// A connection's wait for events: an error unless fd became ready (a wait that ran out or was
// woken is a time-out).
Result<void, OsError> await_ready(int fd, short events, const LoopbackWakeup& wakeup,
                                  std::chrono::steady_clock::time_point deadline) {
  switch (wait_for(fd, events, wakeup, deadline)) {
    case Readiness::kReady:
      return Result<void, OsError>::ok();
    case Readiness::kFailed:
      return fail(os_error_from_errno(errno));
    case Readiness::kWoken:
    case Readiness::kTimedOut:
      break;
  }
  return fail(os_error_from_errno(ETIMEDOUT));
}

}  // namespace

// ---- LoopbackWakeup

Result<std::shared_ptr<LoopbackWakeup>, OsError> LoopbackWakeup::create() {
  auto impl = std::make_unique<Impl>();
  impl->event = Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->event.valid()) return fail(os_error_from_errno(errno));
  return std::shared_ptr<LoopbackWakeup>(new LoopbackWakeup(std::move(impl)));
}

LoopbackWakeup::LoopbackWakeup(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackWakeup::~LoopbackWakeup() = default;

void LoopbackWakeup::signal() {
  impl_->set.store(true);
  const uint64_t one = 1;
  // Non-blocking; a counter that is already high is readable, which is all that matters.
  [[maybe_unused]] ssize_t written = ::write(impl_->event.get(), &one, sizeof one);
}

bool LoopbackWakeup::signalled() const { return impl_->set.load(); }

bool LoopbackWakeup::wait(std::chrono::milliseconds wait) const {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!signalled()) {
    pollfd ready{impl_->event.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled < 0 && errno != EINTR) break;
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
    const ssize_t got = ::recv(impl_->fd.get(), buffer.data(), buffer.size(), 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_from_errno(errno));
    auto ready = await_ready(impl_->fd.get(), POLLIN, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
}

Result<void, OsError> LoopbackConnection::write_all(std::string_view data,
                                                    std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that has gone is an error here, not a SIGPIPE for the process.
    const ssize_t sent = ::send(impl_->fd.get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_from_errno(errno));
    auto ready = await_ready(impl_->fd.get(), POLLOUT, *impl_->wakeup, deadline);
    if (!ready) return fail(std::move(ready).error());
  }
  return Result<void, OsError>::ok();
}

// ---- LoopbackServer

Result<LoopbackServer, OsError> LoopbackServer::bind(
    uint16_t port, std::shared_ptr<const LoopbackWakeup> wakeup) {
  auto pair = bind_loopback_pair<Descriptor>(
      port,
      [](bool ipv6, uint16_t on_port) {
        return listening_socket(ipv6 ? AF_INET6 : AF_INET, on_port);
      },
      [](const Descriptor& socket) { return local_port(socket.get()); }, no_ipv6_loopback);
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
    std::vector<pollfd> ready = {{impl_->wakeup->impl().event.get(), POLLIN, 0},
                                 {impl_->listening.ipv4.get(), POLLIN, 0}};
    if (impl_->listening.ipv6) ready.push_back({impl_->listening.ipv6->get(), POLLIN, 0});
    const int polled = ::poll(ready.data(), ready.size(),
                              poll_timeout(deadline - std::chrono::steady_clock::now()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return fail(os_error_from_errno(errno));
    if (ready[0].revents != 0 || polled == 0) return Accepted();
    for (size_t i = 1; i < ready.size(); ++i) {
      if (ready[i].revents == 0) continue;
      const int fd = ::accept4(ready[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        auto connection = std::make_unique<LoopbackConnection::Impl>();
        connection->fd = Descriptor(fd);
        connection->wakeup = impl_->wakeup;
        return Accepted(LoopbackConnection(std::move(connection)));
      }
      // The peer gave up between poll and accept: nothing to accept after all.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) {
        continue;
      }
      return fail(os_error_from_errno(errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) return Accepted();
  }
}

OsError connection_refused_error() { return os_error_from_errno(ECONNREFUSED); }

}  // namespace vc::shell
