// What local clients can do to the listeners as a whole: hold the accept queue full while the
// page cancels, start listeners without end, and take the IPv6 loopback on a listener's port.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "services/oauth/loopback_listener.h"
#include "tests/unit/services/oauth/oauth_test_support.h"

namespace vc::services::oauth {
namespace {

using namespace testing;

// A local client fills the accept queue (the listener is busy with a connection that sends
// nothing, and 128 more wait behind it) and yet cancel answers while the queue is still full: it
// does not connect. The queued connections are already closed by their clients, so a cancel that
// did connect would get through once the listener has waited out the silent one and drained the
// queue; the probe connection behind the full queue would then be accepted as well.
TEST(ListenerLimitsTest, CancelAnswersWhileTheAcceptQueueIsFull) {
  Harness h;
  const uint16_t port = h.start();
  Client silent(port);
  ASSERT_TRUE(silent.connected());
  // Connections until one is left waiting: the kernel drops its handshake, the queue is full.
  // Each is closed by its client at once, and stays queued until the listener accepts it.
  std::vector<std::unique_ptr<test::LoopbackTestSocket>> queued;
  std::unique_ptr<test::LoopbackTestSocket> probe;
  for (int i = 0; i < 4 * shell::kLoopbackBacklog && !probe; ++i) {
    auto client = std::make_unique<test::LoopbackTestSocket>(
        test::LoopbackTestSocket::begin_connect("127.0.0.1", port));
    if (client->settled()) {
      queued.push_back(std::move(client));
    } else {
      probe = std::move(client);
    }
  }
  ASSERT_TRUE(probe) << "the accept queue never filled";
  EXPECT_GE(queued.size(), static_cast<size_t>(shell::kLoopbackBacklog));
  queued.clear();

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(h.cancel(port), shell::Answer::null());
  const auto took = std::chrono::steady_clock::now() - before;
  // The figure for the record, not a pass criterion.
  std::printf("cancel with a full accept queue took %lld us\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  EXPECT_FALSE(probe->settled()) << "cancel waited for the accept queue to drain";

  // The listener ends, its port is free, nothing was raised; a second cancel is refused.
  ASSERT_TRUE(h.os.all_ended());
  EXPECT_FALSE(Client(port).connected());
  EXPECT_EQ(h.cancel(port), shell::Answer::error(test::connection_refused_text()));
  EXPECT_TRUE(h.recorder.events().empty());
}

// No more than kMaxLiveListeners run at once, however many starts a page makes; every further
// start is refused with a clear text and costs no thread and no descriptor. Listeners that end
// free their places.
TEST(ListenerLimitsTest, LiveListenersAreCapped) {
  ASSERT_EQ(kMaxLiveListeners, 16u);
  const size_t threads_before = thread_count();
  const auto files_before = open_file_count();
  {
    Harness h;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < kMaxLiveListeners; ++i) ports.push_back(h.start());
    const size_t threads_full = thread_count();
    const auto files_full = open_file_count();
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(call(h.facility, "start", json_body("{}")),
                shell::Answer::error("too many loopback listeners: at most 16 may run at once; "
                                     "cancel one or let it finish first"));
    }
    EXPECT_EQ(thread_count(), threads_full);
    EXPECT_EQ(open_file_count(), files_full);
    EXPECT_EQ(h.os.stack_sizes().size(), kMaxLiveListeners);

    // One reports, the others are cancelled: all places are free again.
    EXPECT_EQ(send_request(ports[0], "GET /cb HTTP/1.1\r\nHost: localhost:" +
                                         std::to_string(ports[0]) +
                                         "\r\nFull-Url: http://127.0.0.1/done\r\n\r\n"),
              "");
    for (size_t i = 1; i < ports.size(); ++i) EXPECT_EQ(h.cancel(ports[i]), shell::Answer::null());
    ASSERT_TRUE(h.os.all_ended());
    for (size_t i = 0; i < kMaxLiveListeners; ++i) ports[i] = h.start();
    for (uint16_t port : ports) EXPECT_EQ(h.cancel(port), shell::Answer::null());
    ASSERT_TRUE(h.os.all_ended());
    h.os.join_all();
    EXPECT_EQ(h.recorder.events(),
              (std::vector<RaisedEvent>{{"oauth://url", web::Json("http://127.0.0.1/done")}}));
  }
  EXPECT_EQ(settled_thread_count(threads_before), threads_before);
  EXPECT_EQ(open_file_count(), files_before);
}

// Browsers try [::1] first for "localhost". A listener holds [::1] on its port as well, so no
// other process can take it there and be sent the address; a port whose [::1] another process
// holds is not used. A browser that reaches the listener over [::1] is served like any other.
TEST(ListenerLimitsTest, TheIpv6LoopbackOnTheListenersPortIsHeldToo) {
  Harness h;
  const uint16_t port = h.start();
  EXPECT_FALSE(test::LoopbackTestSocket::listen("::1", port).valid())
      << "another process could listen on [::1]:" << port;

  // The browser, sent to localhost, reaches the listener over [::1].
  Client browser(port, "::1");
  ASSERT_TRUE(browser.connected());
  browser.send("GET /cb HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
               "\r\nFull-Url: http://localhost:" + std::to_string(port) + "/?code=1#f\r\n\r\n");
  EXPECT_EQ(browser.read_all(), "");  // closed without an answer
  browser.close();
  ASSERT_TRUE(h.os.all_ended());
  EXPECT_EQ(h.recorder.events(),
            (std::vector<RaisedEvent>{
                {"oauth://url",
                 web::Json("http://localhost:" + std::to_string(port) + "/?code=1#f")}}));

  // Another process holds [::1] on a port first: that port is refused, the next one is used.
  test::LoopbackTestSocket squatter = test::LoopbackTestSocket::listen("::1", 0);
  ASSERT_TRUE(squatter.valid());
  const std::string taken = std::to_string(squatter.local_port());
  EXPECT_EQ(call(h.facility, "start", json_body("{\"config\":{\"ports\":[" + taken + "]}}")),
            shell::Answer::error(test::address_in_use_text()));
  const uint16_t next = h.start("{\"ports\":[" + taken + ",0]}");
  EXPECT_NE(std::to_string(next), taken);
  EXPECT_EQ(h.cancel(next), shell::Answer::null());
  squatter.close();
  ASSERT_TRUE(h.os.all_ended());
}

}  // namespace
}  // namespace vc::services::oauth
