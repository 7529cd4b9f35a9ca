#include "services/oauth/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "services/oauth/callback_page.h"
#include "src/web/http_request_head.h"
#include "src/web/url.h"
#include "src/web/usv_string.h"

namespace vc::services::oauth {
namespace {

using shell::os_error_from_errno;
using shell::OsError;
using web::fail;
using web::Result;

constexpr int kListenBacklog = 128;
constexpr std::string_view kMarker(kStopMarker.data(), kStopMarker.size());

// A connected socket, closed when it goes out of scope.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback_address(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binds and listens on one port; the socket is closed again on failure.
Result<ListeningSocket, OsError> bind_port(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_error_from_errno(errno));
  const auto close_with_error = [fd] {
    const int code = errno;
    ::close(fd);
    return os_error_from_errno(code);
  };
  const sockaddr_in address = loopback_address(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kListenBacklog) != 0) {
    return fail(close_with_error());
  }
  // The bound address, read back: with port 0 the system chose the port.
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return fail(close_with_error());
  }
  return ListeningSocket(fd, ntohs(bound.sin_port));
}

// Whether the bytes received so far call for more: a proper prefix of the stop marker, or a
// request head that is well-formed so far but not yet complete.
bool wants_more(std::string_view received) {
  if (received.size() < kMarker.size() && kMarker.starts_with(received)) return true;
  if (received.starts_with(kMarker)) return false;
  auto head = web::parse_request_head(received);
  return head && !head->complete;
}

// Reads the connection's request into buffer (zero-filled by the caller) until wants_more says
// no, the buffer is full, the peer stops sending, a read fails, or the connection's time is up.
void read_request(int fd, std::span<char> buffer) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectionReadTimeout;
  size_t filled = 0;
  while (filled < buffer.size()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return;  // time-out or failure
    const ssize_t got = ::recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // the peer stopped sending, or the read failed
    filled += static_cast<size_t>(got);
    if (!wants_more(std::string_view(buffer.data(), filled))) return;
  }
}

// Writes all of data; false when a write fails. SIGPIPE is not raised for a closed peer.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::string redirect_response(std::string_view location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
         "\r\nContent-Length: 0\r\n\r\n";
}

std::string page_response(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// Limits how long a write to a peer that never reads can hold the listener.
void set_send_timeout(int fd) {
  timeval timeout{};
  timeout.tv_sec = kConnectionReadTimeout.count();
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// What one connection did to the listener.
struct Outcome {
  enum class Kind { kContinue, kStop, kCaptured } kind = Kind::kContinue;
  std::string address;  // for kCaptured
};

Outcome serve_connection(int fd, uint16_t port, const ListenerSettings& settings) {
  set_send_timeout(fd);
  // 2. A zero-filled buffer, read into until the head is in (see read_request).
  std::array<char, kRequestBufferSize> buffer{};
  read_request(fd, buffer);
  const std::string_view received(buffer.data(), buffer.size());

  // 3. The stop marker ends the listener quietly.
  if (received.starts_with(kMarker)) return {Outcome::Kind::kStop, {}};

  // 4. The whole buffer is parsed, zeros included: a head cut short is invalid, one that runs
  // past the end of a full buffer counts as far as it got.
  auto head = web::parse_request_head(received);
  if (!head) return {};
  const std::string_view target = head->target.value_or("");
  if (!web::is_valid_utf8(target)) return {};

  // 5. "/exit" ends the listener quietly, in either mode.
  if (target == "/exit") return {Outcome::Kind::kStop, {}};

  // 6. Redirect mode: every parsable request is the one the provider sent.
  if (settings.redirect_uri) {
    if (!write_all(fd, redirect_response(*settings.redirect_uri))) return {};
    return {Outcome::Kind::kCaptured,
            "http://127.0.0.1:" + std::to_string(port) + std::string(target)};
  }

  // 7. Callback-page mode: the first "Full-Url" field carries the address; otherwise serve the
  // page, with the host its script should call back taken from the last "Host" field.
  std::string_view host = "127.0.0.1";
  for (const web::HeaderField& field : head->fields()) {
    if (field.name == "Full-Url") {
      return {Outcome::Kind::kCaptured, web::to_usv_string(field.value)};
    }
    if (field.name == "Host") {
      host = web::to_usv_string(field.value).starts_with("localhost") ? "localhost" : "127.0.0.1";
    }
  }
  // A failed write is skipped: the browser can reload, and the listener keeps listening.
  write_all(fd, page_response(callback_page(settings.response, host, port)));
  return {};
}

}  // namespace

std::string bind_error_text(const BindError& error) {
  return error.os_error ? error.os_error->text() : "could not resolve to any addresses";
}

void ListeningSocket::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Result<ListeningSocket, BindError> bind_loopback(
    const std::optional<std::vector<uint16_t>>& ports) {
  const std::vector<uint16_t> ports_to_try = ports.value_or(std::vector<uint16_t>{0});
  BindError error;
  for (uint16_t port : ports_to_try) {
    auto socket = bind_port(port);
    if (socket) return std::move(socket).value();
    error.os_error = std::move(socket).error();
  }
  return fail(std::move(error));
}

void run_listener(ListeningSocket socket, const ListenerSettings& settings, const Emitter& emit) {
  std::string captured;
  for (;;) {
    // 1. Connections in order of acceptance; a failed accept is skipped.
    const int fd = ::accept4(socket.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Outcome outcome;
    {
      Connection connection(fd);
      outcome = serve_connection(connection.fd(), socket.port(), settings);
    }  // the connection is closed before anything else happens
    if (outcome.kind == Outcome::Kind::kContinue) continue;
    captured = std::move(outcome.address);
    break;
  }
  // 9. NOTE: the port is freed before the event is raised, so a page that reacts to the event by
  // starting a new listener on the same ports finds them free.
  socket.close();
  // 8. No event for an empty address (nor for a stop); otherwise the address as captured, or why
  // it is not an absolute URL.
  if (captured.empty()) return;
  auto url = web::parse_url(captured);
  if (url) {
    emit(kUrlEvent, web::Json(captured));
  } else {
    emit(kInvalidUrlEvent, web::Json(std::string(web::url_error_text(url.error()))));
  }
}

Result<void, OsError> send_stop_marker(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_error_from_errno(errno));
  Connection connection(fd);
  const sockaddr_in address = loopback_address(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(os_error_from_errno(errno));
  }
  if (!write_all(fd, kMarker)) return fail(os_error_from_errno(errno));
  return Result<void, OsError>::ok();
}

}  // namespace vc::services::oauth
