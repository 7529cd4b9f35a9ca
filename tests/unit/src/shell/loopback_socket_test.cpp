#include "src/shell/loopback_socket.h"

#include <netdb.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace vc::shell {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// A blocking client socket connected to host (a loopback literal) on port; -1 on failure.
int connect_to(const char* host, uint16_t port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  return fd;
}

struct Bound {
  std::shared_ptr<LoopbackWakeup> wakeup = LoopbackWakeup::create().value();
  LoopbackServer server = LoopbackServer::bind(0, wakeup).value();
};

// One port, both loopbacks: a client of either family is accepted and read; the port cannot be
// bound a second time, and is free once the server is closed.
TEST(LoopbackSocketTest, BindsBothLoopbacksOnOnePort) {
  Bound bound;
  const uint16_t port = bound.server.port();
  ASSERT_NE(port, 0);
  for (const char* host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    const int client = connect_to(host, port);
    ASSERT_GE(client, 0);
    ASSERT_EQ(::send(client, "hi", 2, MSG_NOSIGNAL), 2);
    auto accepted = bound.server.accept(hours(1));
    ASSERT_TRUE(accepted && *accepted);
    char buffer[8] = {};
    auto got = (*accepted)->read_some(buffer, hours(1));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "hi");
    ASSERT_TRUE((*accepted)->write_all("ok", hours(1)));
    EXPECT_EQ(::recv(client, buffer, sizeof buffer, 0), 2);
    ::close(client);
  }
  auto again = LoopbackServer::bind(port, bound.wakeup);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "Address already in use (os error 98)");
  bound.server.close();
  EXPECT_LT(connect_to("127.0.0.1", port), 0);
  EXPECT_LT(connect_to("::1", port), 0);
  EXPECT_TRUE(LoopbackServer::bind(port, bound.wakeup));
}

// The wake-up ends every wait at once, however long it was to last: an accept with nobody
// connecting, a read from a peer that sends nothing, a write to a peer that reads nothing, and
// the wake-up's own wait. It stays set.
TEST(LoopbackSocketTest, TheWakeUpEndsEveryWait) {
  Bound bound;
  const int client = connect_to("127.0.0.1", bound.server.port());
  ASSERT_GE(client, 0);
  auto accepted = bound.server.accept(hours(1));
  ASSERT_TRUE(accepted && *accepted);
  LoopbackConnection& connection = **accepted;

  std::thread waker([&] {
    std::this_thread::sleep_for(milliseconds(50));  // so the waits below have begun
    bound.wakeup->signal();
  });
  char buffer[8];
  auto read = connection.read_some(buffer, hours(1));
  waker.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "Connection timed out (os error 110)");
  EXPECT_TRUE(bound.wakeup->signalled());
  EXPECT_TRUE(bound.wakeup->wait(hours(1)));
  auto next = bound.server.accept(hours(1));
  ASSERT_TRUE(next);
  EXPECT_FALSE(*next);
  // More than the socket buffers hold, to a peer that never reads.
  auto written = connection.write_all(std::string(64 << 20, 'x'), hours(1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "Connection timed out (os error 110)");
  ::close(client);
}

// Without the wake-up, waits end when their time is up, as time-outs; a closed peer reads as 0.
TEST(LoopbackSocketTest, WaitsEndWhenTheirTimeIsUp) {
  Bound bound;
  auto nobody = bound.server.accept(milliseconds(1));
  ASSERT_TRUE(nobody);
  EXPECT_FALSE(*nobody);
  EXPECT_FALSE(bound.wakeup->wait(milliseconds(1)));
  const int client = connect_to("127.0.0.1", bound.server.port());
  auto accepted = bound.server.accept(hours(1));
  ASSERT_TRUE(accepted && *accepted);
  char buffer[8];
  auto silent = (*accepted)->read_some(buffer, milliseconds(1));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().text(), "Connection timed out (os error 110)");
  ::close(client);
  auto ended = (*accepted)->read_some(buffer, hours(1));
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 0u);
  EXPECT_EQ(connection_refused_error().text(), "Connection refused (os error 111)");
}

}  // namespace
}  // namespace vc::shell
