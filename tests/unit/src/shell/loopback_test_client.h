// The tests' own side of loopback connections: a client socket such as a browser or a hostile
// local process would open, a listening socket such as another program would hold, and the
// system's texts for the socket errors the tests expect. Each platform implements its socket calls
// in its own folder (posix/, win32/); loopback_test_client.cpp holds the rest, so the tests of the loopback sockets and the OAuth listener read the
// same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vc::test {

class LoopbackTestSocket {
 public:
  // A client connected to host ("127.0.0.1" or "::1") and port, the handshake done; not valid
  // when the connection failed. Its receives give up after 30 s, so that a broken server fails a
  // test instead of hanging it.
  static LoopbackTestSocket connect(std::string_view host, uint16_t port);
  // A client whose connection has only begun (the call does not wait for the handshake).
  static LoopbackTestSocket begin_connect(std::string_view host, uint16_t port);
  // A listening socket (backlog 1) on host and port as another program would open it, with
  // SO_REUSEADDR when reuse_address is set; not valid when the bind failed.
  static LoopbackTestSocket listen(std::string_view host, uint16_t port,
                                   bool reuse_address = false);

  LoopbackTestSocket(LoopbackTestSocket&& other) noexcept;
  LoopbackTestSocket& operator=(LoopbackTestSocket&& other) noexcept;
  LoopbackTestSocket(const LoopbackTestSocket&) = delete;
  LoopbackTestSocket& operator=(const LoopbackTestSocket&) = delete;
  ~LoopbackTestSocket();

  bool valid() const;
  // For begin_connect: whether the handshake has finished (either way) by now; does not wait.
  bool settled() const;
  // The port the socket is bound to.
  uint16_t local_port() const;
  // Sends all of data; false when the peer has gone.
  bool send(std::string_view data);
  // One receive: the byte count, 0 at the peer's orderly end, nullopt on a failure (a reset) or
  // when nothing came within the receive limit (timed_out() tells which).
  std::optional<size_t> receive(std::span<char> buffer);
  bool timed_out() const { return timed_out_; }
  // Ends our sending; the peer reads its end.
  void shutdown_send();
  // Closes with a reset instead of an orderly end.
  void reset();
  void close();

 private:
  // No socket (-1 on Linux, INVALID_SOCKET on Windows: the same bits).
  static constexpr intptr_t kNone = -1;
  enum class Role { kConnect, kBeginConnect, kListen, kListenReusing };
  // A socket of host's family in role on host and port; kNone on failure. Per platform.
  static intptr_t open_socket(std::string_view host, uint16_t port, Role role);

  explicit LoopbackTestSocket(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
  bool timed_out_ = false;
};

// This platform's texts ("{message} (os error {code})") for a port in use, a refused connection
// and a wait that ran out.
std::string address_in_use_text();
std::string connection_refused_text();
std::string timed_out_text();

}  // namespace vc::test
