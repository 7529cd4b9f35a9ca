// The platform-independent part of the tests' loopback sockets: making them and owning them.
#include "tests/unit/src/shell/loopback_test_client.h"

#include <utility>

namespace vc::test {

// A failed open_socket gives kNone, so the caller still gets an object, one whose valid() is
// false.
LoopbackTestSocket LoopbackTestSocket::connect(std::string_view host, uint16_t port) {
  return LoopbackTestSocket(open_socket(host, port, Role::kConnect));
}
LoopbackTestSocket LoopbackTestSocket::begin_connect(std::string_view host, uint16_t port) {
  return LoopbackTestSocket(open_socket(host, port, Role::kBeginConnect));
}
LoopbackTestSocket LoopbackTestSocket::listen(std::string_view host, uint16_t port,
                                              bool reuse_address) {
  return LoopbackTestSocket(
      open_socket(host, port, reuse_address ? Role::kListenReusing : Role::kListen));
}

// The source is left with kNone, so its destructor does not close the socket that now belongs to
// this object.
LoopbackTestSocket::LoopbackTestSocket(LoopbackTestSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}
LoopbackTestSocket& LoopbackTestSocket::operator=(LoopbackTestSocket&& other) noexcept {
  // Without this check a self-move would close the socket and lose it.
  if (this != &other) {
    // The socket held so far is closed first, or its handle would leak.
    close();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}
LoopbackTestSocket::~LoopbackTestSocket() { close(); }

bool LoopbackTestSocket::valid() const { return handle_ != kNone; }

}  // namespace vc::test
