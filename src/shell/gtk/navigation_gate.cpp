#include "src/shell/gtk/navigation_gate.h"

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "src/shell/gtk/ui_thread.h"
#include "src/shell/gtk/web_process/navigation_gate_protocol.h"

namespace vc::shell::gtk {
namespace {

namespace protocol = web_process;

// One web process's connection, owned by the read in flight on it: each read's callback either
// passes it on to the next read or deletes it.
struct GateConnection {
  GObjectRef<GSocketConnection> connection;
  GObjectRef<GDataInputStream> input;
  GObjectRef<GCancellable> closing;
  NavigationGate* gate;  // valid while `closing` is not cancelled
};

void read_next_question(std::unique_ptr<GateConnection> connection);

void on_question(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<GateConnection> connection(static_cast<GateConnection*>(data));
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  // (transfer full); NULL at end of stream or on error.
  g_autofree char* line =
      g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &error);
  // The gate may be gone (cancelled reads end here too): only then is `gate` not to be touched.
  if (!line || g_cancellable_is_cancelled(connection->closing.get())) return;
  // A web process that gave up waiting has let the request go (and hung up): the answer is lost,
  // and the request's response meets the window's record of the hop, which has it refused
  // already and opens nothing more.
  std::optional<char> answer = connection->gate->answer(std::string_view(line, length));
  if (!answer) return;  // not our protocol: drop the connection
  // (transfer none), owned by the connection. One byte into an idle local socket does not block.
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection->connection.get()));
  if (!g_output_stream_write_all(output, &*answer, 1, nullptr, connection->closing.get(), &error)) {
    return;
  }
  read_next_question(std::move(connection));
}

void read_next_question(std::unique_ptr<GateConnection> connection) {
  GDataInputStream* input = connection->input.get();
  GCancellable* closing = connection->closing.get();
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, closing, on_question,
                                      connection.release());
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                     gpointer gate) noexcept {
  static_cast<NavigationGate*>(gate)->accept(connection);
  return TRUE;  // handled; a connection the gate did not keep closes with its last reference
}

// The scheme that refused first requests are sent to: each request fails as cancelled, which
// ends the provisional load without an error page (the engine shows none for a cancelled load,
// and WebViewHost::load_failed leaves cancelled loads alone), so the window keeps its page.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  g_autoptr(GError) error = g_error_new_literal(
      WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "refused by the navigation policy");
  webkit_uri_scheme_request_finish_error(request, error);
}

// Where the extension sits: the build tree and the installed tree keep it at the same path
// relative to the executable, which CMake computed.
std::string extension_directory() {
  g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return {};
  g_autofree char* folder = g_path_get_dirname(executable);
  g_autofree char* directory =
      g_build_filename(folder, VC_WEB_PROCESS_EXTENSION_RELATIVE_DIR, nullptr);
  g_autofree char* canonical = g_canonicalize_filename(directory, nullptr);
  return canonical;
}

// Removes the socket folders of shells that ended without removing theirs (killed, crashed): a
// folder whose socket refuses connections has no listener any more. A live shell's socket
// accepts, and a folder that has no socket yet is left alone. Connecting to a Unix socket does not
// wait for the listener to answer.
void remove_stale_socket_folders() {
  const char* runtime = g_get_user_runtime_dir();  // (transfer none)
  g_autoptr(GDir) folders = g_dir_open(runtime, 0, nullptr);  // (transfer full)
  if (!folders) return;
  while (const char* name = g_dir_read_name(folders)) {  // (transfer none)
    if (!g_str_has_prefix(name, protocol::kSocketNamePrefix.data())) continue;
    g_autofree char* folder = g_build_filename(runtime, name, nullptr);
    g_autofree char* path = g_build_filename(folder, protocol::kSocketFileName, nullptr);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    g_strlcpy(address.sun_path, path, sizeof address.sun_path);
    const bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                 sizeof address) != 0 &&
                         errno == ECONNREFUSED;
    close(fd);
    if (refused) {
      g_unlink(path);
      g_rmdir(folder);
    }
  }
}

// A folder of our own for the socket: a random name under the user's runtime folder (private to
// the user), made with mode 0700 so that no other user can even reach the socket.
std::string make_socket_folder(OsServices& os) {
  std::array<std::byte, 16> bytes{};
  if (!os.fill_secure_random(bytes)) return {};
  std::string name(protocol::kSocketNamePrefix);
  for (std::byte b : bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    name += kHex[std::to_integer<unsigned>(b) >> 4];
    name += kHex[std::to_integer<unsigned>(b) & 0xf];
  }
  g_autofree char* folder = g_build_filename(g_get_user_runtime_dir(), name.c_str(), nullptr);
  if (g_mkdir(folder, 0700) != 0) return {};
  return folder;
}

void report_without_gate(const char* reason, const char* detail) {
  g_printerr("vellumcove: %s (%s); top-level navigations are judged at their response only\n",
             reason, detail);
}

}  // namespace

NavigationGate::NavigationGate(Judge judge)
    : judge_(std::move(judge)),
      // (transfer full) both.
      service_(GObjectRef<GSocketService>::adopt(g_socket_service_new())),
      closing_(GObjectRef<GCancellable>::adopt(g_cancellable_new())) {}

NavigationGate::~NavigationGate() {
  g_cancellable_cancel(closing_.get());
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  if (!path_.empty()) g_unlink(path_.c_str());
  if (!folder_.empty()) g_rmdir(folder_.c_str());
}

std::unique_ptr<NavigationGate> NavigationGate::open(WebKitWebContext* context, OsServices& os,
                                                     Judge judge) {
  assert_ui_thread();
  const std::string directory = extension_directory();
  g_autofree char* module =
      g_build_filename(directory.c_str(), VC_NAVIGATION_GATE_MODULE, nullptr);
  if (directory.empty() || !g_file_test(module, G_FILE_TEST_IS_REGULAR)) {
    report_without_gate("navigation gate extension not found", module);
    return nullptr;
  }
  remove_stale_socket_folders();
  std::string folder = make_socket_folder(os);
  if (folder.empty()) {
    report_without_gate("navigation gate unavailable", "no socket folder");
    return nullptr;
  }

  std::unique_ptr<NavigationGate> gate(new NavigationGate(std::move(judge)));
  gate->folder_ = folder;
  g_autofree char* path = g_build_filename(folder.c_str(), protocol::kSocketFileName, nullptr);
  gate->path_ = path;
  // A socket file rather than an abstract name: the web processes run in a sandbox with a network
  // namespace of their own, which abstract names do not cross; the folder is bound into it.
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path);  // (transfer full)
  g_autoptr(GError) error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(gate->service_.get()), address,
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, &error)) {
    report_without_gate("navigation gate unavailable", error->message);
    return nullptr;
  }
  gate->incoming_ =
      SignalConnection(gate->service_.get(), "incoming", G_CALLBACK(on_incoming), gate.get());
  g_socket_service_start(gate->service_.get());

  webkit_web_context_register_uri_scheme(context, protocol::kRefusedScheme, on_scheme_request,
                                         nullptr, nullptr);
  webkit_web_context_set_web_extensions_directory(context, directory.c_str());
  // The sandboxed web processes see only what is bound into their sandbox.
  webkit_web_context_add_path_to_sandbox(context, directory.c_str(), TRUE);
  webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
  // The floating variant is consumed by the context.
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_new_string(path));
  return gate;
}

void NavigationGate::accept(GSocketConnection* connection) {
  // Only our own user's processes may ask, and so open addresses through us (the folder's mode
  // already keeps others out).
  // g_socket_get_credentials reads SO_PEERCRED.
  GSocket* socket = g_socket_connection_get_socket(connection);  // (transfer none)
  g_autoptr(GCredentials) peer = g_socket_get_credentials(socket, nullptr);  // (transfer full)
  if (!peer || g_credentials_get_unix_user(peer, nullptr) != getuid()) return;

  // (transfer none), owned by the connection.
  GInputStream* raw = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  auto input = GObjectRef<GDataInputStream>::adopt(g_data_input_stream_new(raw));  // transfer full
  g_data_input_stream_set_newline_type(input.get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
  read_next_question(std::make_unique<GateConnection>(
      GateConnection{GObjectRef<GSocketConnection>::retain(connection), std::move(input),
                     closing_, this}));
}

std::optional<char> NavigationGate::answer(std::string_view line) {
  const std::optional<protocol::GateQuestion> question = protocol::parse_question(line);
  if (!question) return std::nullopt;
  // A page no window has (already closed) gets "allow": its response, if any, is still judged.
  const std::optional<NavigationVerdict> verdict = judge_(question->page_id, question->address);
  return verdict == NavigationVerdict::kRefuse ? protocol::kRefuseByte : protocol::kAllowByte;
}

}  // namespace vc::shell::gtk
