// The web-process end of the navigation gate: a WebKitGTK web process extension that puts each
// top-level http(s) request of a page to the UI process before the request leaves, and stops the
// ones the navigation policy refuses. It also answers the UI process's earlier question, at the
// navigation-action decision, of whether a navigation is a frame's (frame_navigations.h).
//
// Why here: in the UI process the engine's navigation decision does not say which frame navigates,
// and the response decision, which does, comes only after the server has carried out the request
// (a POST included) and only for the last address of a redirect chain. The web process sees every
// request, each redirect hop included, in WebKitWebPage::send-request before it is sent.
//
// Why synchronous: send-request must give its verdict on return; it cannot be answered later. The
// question is one short line over a local socket, which the UI thread answers from its main loop
// at once. A time-out or any channel failure lets the request go: the UI process still judges the
// main frame's response, so a silent gate only loses the "before the request leaves" part.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "src/shell/gtk/web_process/frame_navigations.h"
#include "src/shell/gtk/web_process/navigation_gate_protocol.h"
#include "src/shell/gtk/web_process/print_origin.h"

namespace {

namespace protocol = vc::shell::gtk::web_process;

// How long a request waits for the verdict before it goes anyway.
constexpr time_t kAnswerTimeoutSeconds = 3;

// The connection to the UI process, one per web process. Only the web process's main thread (the
// one that emits send-request) uses it.
class GateChannel {
 public:
  explicit GateChannel(std::string socket_name) : socket_name_(std::move(socket_name)) {}

  // The UI process's verdict on a top-level request: true to refuse it. Nothing on time-out or
  // channel failure; the connection is then dropped (a late answer must not be read as the next
  // one) and made anew for the next question.
  std::optional<bool> ask(guint64 page_id, const char* address) {
    if (fd_ < 0 && !connect_gate()) return std::nullopt;
    char answer = 0;
    if (!send_all(protocol::format_question(page_id, address))) {
      drop("send", errno);
      return std::nullopt;
    }
    ssize_t received = 0;
    do {
      received = recv(fd_, &answer, 1, 0);
    } while (received < 0 && errno == EINTR);
    if (received != 1) {
      drop("answer", received < 0 ? errno : 0);  // EAGAIN: timed out; 0: the UI process closed
      return std::nullopt;
    }
    if (answer != protocol::kAllowByte && answer != protocol::kRefuseByte) {
      drop("answer", 0);
      return std::nullopt;
    }
    return answer == protocol::kRefuseByte;
  }

 private:
  bool connect_gate() {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      drop("socket", errno);
      return false;
    }
    // Connecting to a Unix socket blocks only while the listener's backlog is full; the send
    // time-out bounds that wait as well as the write, the receive time-out bounds the answer.
    const timeval timeout{kAnswerTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A socket file: its path with a terminating zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_name_.size() + 1 > sizeof address.sun_path) {
      drop("name", ENAMETOOLONG);
      return false;
    }
    std::memcpy(address.sun_path, socket_name_.data(), socket_name_.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_name_.size() + 1);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      drop("connect", errno);
      return false;
    }
    // Only a listener of our own user can be the UI process.
    ucred peer{};
    socklen_t peer_length = sizeof peer;
    if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &peer_length) != 0) {
      drop("peer credentials", errno);
      return false;
    }
    if (peer.uid != getuid()) {
      drop("listener of another user", 0);
      return false;
    }
    return true;
  }

  bool send_all(const std::string& line) {
    size_t sent = 0;
    while (sent < line.size()) {
      const ssize_t n = send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Drops the connection. The first failure in this process writes one line to stderr; later ones
  // would only repeat it.
  void drop(const char* what, int error) {
    if (!reported_) {
      g_printerr("vellumcove: navigation gate unavailable in web process %d (%s: %s); top-level "
                 "navigations are judged at their response\n",
                 static_cast<int>(getpid()), what, error ? g_strerror(error) : "protocol");
      reported_ = true;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string socket_name_;
  int fd_ = -1;
  bool reported_ = false;
};

bool is_web_address(const char* uri) {
  const char* scheme = g_uri_peek_scheme(uri);  // (transfer none): interned, lower-cased, or NULL
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

// True when the request loads the page's top-level document. The signal does not say which frame
// a request is for, but the engine has already put the request's destination into it, as the
// Fetch Metadata header Sec-Fetch-Dest: "document" for the top level, "iframe" for a frame,
// "empty" for fetch() and so on; pages cannot set Sec- headers themselves.
// The header goes to potentially trustworthy addresses only, so a plain-http request has none.
// Then the page's address decides: it is the address the main frame is loading, so a new
// top-level navigation's first request has it, and each redirect hop of one comes with the
// response of the hop before, whose address is the page's. NOTE: after a refusal the page keeps
// the refused address while the document stays, so until the next navigation a plain-http frame
// or subresource with exactly that address would be taken for the top level.
bool is_top_level_request(WebKitWebPage* page, WebKitURIRequest* request,
                          WebKitURIResponse* redirected_response) {
  // (transfer none), owned by the request.
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (const char* destination =
          headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr) {
    return g_str_equal(destination, "document");
  }
  const char* page_uri = webkit_web_page_get_uri(page);  // (transfer none), or NULL
  // (transfer none), owned by the request or the response.
  const char* leading = redirected_response ? webkit_uri_response_get_uri(redirected_response)
                                            : webkit_uri_request_get_uri(request);
  return page_uri && leading && g_str_equal(leading, page_uri);
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer channel) noexcept {
  const char* uri = webkit_uri_request_get_uri(request);  // (transfer none)
  if (!uri || !is_web_address(uri) || !is_top_level_request(page, request, redirected_response)) {
    return FALSE;
  }
  const std::optional<bool> refused =
      static_cast<GateChannel*>(channel)->ask(webkit_web_page_get_id(page), uri);
  if (!refused.value_or(false)) return FALSE;
  // A redirect hop is stopped by cancelling it: the provisional load fails as cancelled and the
  // window keeps its page. The first request of a navigation cannot be cancelled that way: the
  // engine then commits an empty document (about:blank) in place of the page. It is sent to our
  // own scheme instead, which the UI process fails as cancelled, with the same outcome as a hop.
  if (redirected_response) return TRUE;
  webkit_uri_request_set_uri(request, protocol::kRefusedAddress);
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer channel) noexcept {
  // Connected for the page's lifetime; the channel outlives every page.
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), channel);
}

}  // namespace

// Called by the web process when it loads this module, with the user data the UI process set on
// its web context: the path of the gate's socket, a string.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  vc::shell::gtk::web_process::answer_frame_questions(extension);
  vc::shell::gtk::web_process::answer_print_questions(extension);
  // GVariant readers take a non-const pointer; the data is only read.
  auto* data = const_cast<GVariant*>(user_data);
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
    g_printerr("vellumcove: navigation gate extension loaded without its socket path\n");
    return;
  }
  // Lives as long as the web process: extensions are never unloaded.
  auto* channel = new GateChannel(g_variant_get_string(data, nullptr));
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), channel);
}
