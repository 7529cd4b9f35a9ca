#include "src/shell/loopback_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/unit/src/shell/loopback_test_client.h"

namespace vc::shell {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using test::LoopbackTestSocket;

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
    LoopbackTestSocket client = LoopbackTestSocket::connect(host, port);
    ASSERT_TRUE(client.valid());
    ASSERT_TRUE(client.send("hi"));
    auto accepted = bound.server.accept(hours(1));
    ASSERT_TRUE(accepted && *accepted);
    char buffer[8] = {};
    auto got = (*accepted)->read_some(buffer, hours(1));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "hi");
    ASSERT_TRUE((*accepted)->write_all("ok", hours(1)));
    EXPECT_EQ(client.receive(buffer), 2u);
    // The client ends first, as a browser does, so the port is left with no connection waiting
    // out its close and can be bound again below.
    client.close();
  }
  auto again = LoopbackServer::bind(port, bound.wakeup);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), test::address_in_use_text());
  // Nor by another program, with or without an address-reuse option of its own (on Windows that
  // option alone would let it take a port held without exclusive use).
  for (const char* host : {"127.0.0.1", "::1"}) {
    EXPECT_FALSE(LoopbackTestSocket::listen(host, port).valid()) << host;
    EXPECT_FALSE(LoopbackTestSocket::listen(host, port, true).valid()) << host;
  }
  bound.server.close();
  EXPECT_FALSE(LoopbackTestSocket::connect("127.0.0.1", port).valid());
  EXPECT_FALSE(LoopbackTestSocket::connect("::1", port).valid());
  EXPECT_TRUE(LoopbackServer::bind(port, bound.wakeup));
}

// The wake-up ends every wait at once, however long it was to last: an accept with nobody
// connecting, a read from a peer that sends nothing, a write to a peer that reads nothing, and
// the wake-up's own wait. It stays set.
TEST(LoopbackSocketTest, TheWakeUpEndsEveryWait) {
  Bound bound;
  LoopbackTestSocket client = LoopbackTestSocket::connect("127.0.0.1", bound.server.port());
  ASSERT_TRUE(client.valid());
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
  EXPECT_EQ(read.error().text(), test::timed_out_text());
  EXPECT_TRUE(bound.wakeup->signalled());
  EXPECT_TRUE(bound.wakeup->wait(hours(1)));
  auto next = bound.server.accept(hours(1));
  ASSERT_TRUE(next);
  EXPECT_FALSE(*next);
  // More than the socket buffers hold, to a peer that never reads.
  auto written = connection.write_all(std::string(64 << 20, 'x'), hours(1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), test::timed_out_text());
}

// Without the wake-up, waits end when their time is up, as time-outs; a closed peer reads as 0.
TEST(LoopbackSocketTest, WaitsEndWhenTheirTimeIsUp) {
  Bound bound;
  auto nobody = bound.server.accept(milliseconds(1));
  ASSERT_TRUE(nobody);
  EXPECT_FALSE(*nobody);
  EXPECT_FALSE(bound.wakeup->wait(milliseconds(1)));
  LoopbackTestSocket client = LoopbackTestSocket::connect("127.0.0.1", bound.server.port());
  auto accepted = bound.server.accept(hours(1));
  ASSERT_TRUE(accepted && *accepted);
  char buffer[8];
  auto silent = (*accepted)->read_some(buffer, milliseconds(1));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().text(), test::timed_out_text());
  client.close();
  auto ended = (*accepted)->read_some(buffer, hours(1));
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, 0u);
  EXPECT_EQ(connection_refused_error().text(), test::connection_refused_text());
  // What a client really gets from a port nobody listens on any more.
  bound.server.close();
  EXPECT_FALSE(LoopbackTestSocket::connect("127.0.0.1", bound.server.port()).valid());
}

}  // namespace
}  // namespace vc::shell
