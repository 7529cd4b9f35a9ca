#include "services/oauth/loopback_listener.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "services/oauth/callback_page.h"
#include "src/web/http_request_head.h"
#include "src/web/url.h"
#include "src/web/usv_string.h"

namespace vc::services::oauth {
namespace {

using web::fail;
using web::Result;

using shell::LoopbackConnection;
using shell::LoopbackServer;
using shell::LoopbackWakeup;

constexpr std::string_view kMarker(kStopMarker.data(), kStopMarker.size());

// After a failed accept (out of descriptors, say) the listener waits before trying again, from
// kFirstAcceptBackoff doubling up to kLastAcceptBackoff, rather than spinning on a socket that
// stays ready. A stop ends the wait at once.
constexpr std::chrono::milliseconds kFirstAcceptBackoff{10};
constexpr std::chrono::milliseconds kLastAcceptBackoff{1000};
// How long one wait for a connection lasts before the listener looks at its wake-up again (the
// wake-up ends the wait at once anyway; this only bounds it).
constexpr std::chrono::seconds kAcceptWait{60};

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
void read_request(LoopbackConnection& connection, std::span<char> buffer) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectionReadTimeout;
  size_t filled = 0;
  while (filled < buffer.size()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    auto got = connection.read_some(buffer.subspan(filled), left);
    if (!got || *got == 0) return;  // time-out, failure, or the peer stopped sending
    filled += *got;
    if (!wants_more(std::string_view(buffer.data(), filled))) return;
  }
}

std::string redirect_response(std::string_view location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
         "\r\nContent-Length: 0\r\n\r\n";
}

std::string page_response(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// What one connection did to the listener.
struct Outcome {
  enum class Kind { kContinue, kStop, kCaptured } kind = Kind::kContinue;
  std::string address;  // for kCaptured
};

// The host name a request addressed this listener by: "127.0.0.1" or "localhost", when its one
// "Host" field (the name in any letter case) is exactly that name, ":" and the port; on port 80
// also the name alone, since browsers leave out the default port of http (RFC 9110 section 7.2).
// nullopt for any other value, no "Host" field, or several.
std::optional<std::string_view> addressed_host(const web::RequestHead& head, uint16_t port) {
  std::optional<std::string_view> value;
  for (const web::HeaderField& field : head.fields()) {
    const bool is_host = std::ranges::equal(field.name, std::string_view("host"), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (!is_host) continue;
    if (value) return std::nullopt;  // more than one
    value = field.value;
  }
  if (!value) return std::nullopt;
  const std::string port_suffix = ":" + std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    if (!value->starts_with(name)) continue;
    const std::string_view rest = value->substr(name.size());
    if (rest == port_suffix || (rest.empty() && port == 80)) return name;
  }
  return std::nullopt;
}

// Answers 400 and keeps listening; a failed write changes nothing.
Outcome refuse(LoopbackConnection& connection) {
  [[maybe_unused]] auto written =
      connection.write_all("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
                           kConnectionReadTimeout);
  return {};
}

Outcome serve_connection(LoopbackConnection& connection, uint16_t port,
                         const ListenerSettings& settings) {
  // 2. A zero-filled buffer, read into until the head is in (see read_request).
  std::array<char, kRequestBufferSize> buffer{};
  read_request(connection, buffer);
  const std::string_view received(buffer.data(), buffer.size());

  // 3. The stop marker ends the listener quietly.
  if (received.starts_with(kMarker)) return {Outcome::Kind::kStop, {}};

  // 4. The whole buffer is parsed, zeros included: a head cut short is invalid, one that runs
  // past the end of a full buffer counts as far as it got.
  auto head = web::parse_request_head(received);
  if (!head) return {};
  const std::string_view target = head->target.value_or("");
  if (!web::is_valid_utf8(target)) return {};

  // Only requests addressed to this listener by name count (RFC 8252 section 8.3): a page
  // elsewhere that rebinds its own host name to 127.0.0.1, or a request forged with another
  // host, gets 400 and the listener goes on.
  const std::optional<std::string_view> host = addressed_host(*head, port);
  if (!host) return refuse(connection);

  // 5. "/exit" ends the listener quietly, in either mode.
  if (target == "/exit") return {Outcome::Kind::kStop, {}};

  // 6. Redirect mode: every parsable request is the one the provider sent. Only an origin-form
  // target ("/" and a path) makes an address on this listener; anything else ("@evil.test/",
  // "*", an absolute address) would make the captured address name another host.
  if (settings.redirect_uri) {
    if (!target.starts_with('/')) return refuse(connection);
    if (!connection.write_all(redirect_response(*settings.redirect_uri), kConnectionReadTimeout)) {
      return {};
    }
    return {Outcome::Kind::kCaptured,
            "http://127.0.0.1:" + std::to_string(port) + std::string(target)};
  }

  // 7. Callback-page mode: the first "Full-Url" field carries the address; otherwise serve the
  // page, whose script calls back the host the browser used.
  for (const web::HeaderField& field : head->fields()) {
    if (field.name == "Full-Url") {
      return {Outcome::Kind::kCaptured, web::to_usv_string(field.value)};
    }
  }
  // A failed write is skipped: the browser can reload, and the listener keeps listening.
  [[maybe_unused]] auto written = connection.write_all(
      page_response(callback_page(settings.response, *host, port)), kConnectionReadTimeout);
  return {};
}

}  // namespace

std::string bind_error_text(const BindError& error) {
  return error.os_error ? error.os_error->text() : "could not resolve to any addresses";
}

std::string too_many_listeners_text() {
  return "too many loopback listeners: at most " + std::to_string(kMaxLiveListeners) +
         " may run at once; cancel one or let it finish first";
}

bool ListenerRegistry::reserve() {
  std::lock_guard lock(mutex_);
  if (slots_ >= kMaxLiveListeners) return false;
  ++slots_;
  return true;
}

void ListenerRegistry::release() {
  std::lock_guard lock(mutex_);
  --slots_;
}

void ListenerRegistry::attach(uint16_t port, std::shared_ptr<LoopbackWakeup> wakeup) {
  std::lock_guard lock(mutex_);
  stoppable_[port] = std::move(wakeup);
}

bool ListenerRegistry::stop(uint16_t port) {
  std::shared_ptr<LoopbackWakeup> wakeup;
  {
    std::lock_guard lock(mutex_);
    auto found = stoppable_.find(port);
    if (found == stoppable_.end()) return false;
    // The entry stays until the listener has closed its port (remove): until then the port
    // still takes connections, so a cancel must not yet answer as a refused one would.
    wakeup = found->second;
  }
  wakeup->signal();
  return true;
}

void ListenerRegistry::remove(uint16_t port, const LoopbackWakeup* wakeup) {
  std::lock_guard lock(mutex_);
  --slots_;
  // The port may already serve a newer listener, started after this one closed its socket.
  auto found = stoppable_.find(port);
  if (found != stoppable_.end() && found->second.get() == wakeup) stoppable_.erase(found);
}

size_t ListenerRegistry::live() const {
  std::lock_guard lock(mutex_);
  return slots_;
}

Result<LoopbackServer, BindError> bind_loopback(const std::optional<std::vector<uint16_t>>& ports,
                                                std::shared_ptr<const LoopbackWakeup> wakeup) {
  const std::vector<uint16_t> ports_to_try = ports.value_or(std::vector<uint16_t>{0});
  BindError error;
  for (uint16_t port : ports_to_try) {
    auto server = LoopbackServer::bind(port, wakeup);
    if (server) return std::move(server).value();
    error.os_error = std::move(server).error();
  }
  return fail(std::move(error));
}

void run_listener(LoopbackServer server, const LoopbackWakeup& wakeup,
                  const ListenerSettings& settings, const std::function<void()>& on_closed,
                  const Emitter& emit) {
  const uint16_t port = server.port();
  std::string captured;
  std::chrono::milliseconds backoff{0};
  while (!wakeup.signalled()) {
    // 1. Connections in order of acceptance; a failed accept is skipped after a pause.
    auto accepted = server.accept(kAcceptWait);
    if (!accepted) {
      backoff = std::clamp(backoff * 2, kFirstAcceptBackoff, kLastAcceptBackoff);
      wakeup.wait(backoff);
      continue;
    }
    backoff = std::chrono::milliseconds{0};
    if (!*accepted) continue;  // the wait ran out, or a stop: looked at above
    Outcome outcome;
    {
      LoopbackConnection connection = std::move(**accepted);
      outcome = serve_connection(connection, port, settings);
    }  // the connection is closed before anything else happens
    if (outcome.kind == Outcome::Kind::kContinue) continue;
    captured = std::move(outcome.address);
    break;
  }
  // 9. NOTE: the port is freed before the event is raised, so a page that reacts to the event by
  // starting a new listener on the same ports finds them free (and a free slot).
  server.close();
  on_closed();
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

}  // namespace vc::services::oauth
