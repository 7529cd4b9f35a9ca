// What local clients can do to the listeners as a whole: hold the accept queue full while the
// page cancels, start listeners without end, and take the IPv6 loopback on a listener's port.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/oauth/loopback_listener.h"
#include "tests/unit/services/oauth/oauth_test_support.h"

namespace vc::services::oauth {
namespace {

using namespace testing;

// A connection begun without waiting for it to be accepted (non-blocking connect).
class PendingClient {
 public:
  explicit PendingClient(uint16_t port)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  PendingClient(const PendingClient&) = delete;
  PendingClient& operator=(const PendingClient&) = delete;
  ~PendingClient() { ::close(fd_); }
  // Whether the handshake has finished (either way) by now; does not wait.
  bool settled() const {
    pollfd ready{fd_, POLLOUT, 0};
    return ::poll(&ready, 1, 0) == 1;
  }

 private:
  int fd_;
};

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
  std::vector<std::unique_ptr<PendingClient>> queued;
  std::unique_ptr<PendingClient> probe;
  for (int i = 0; i < 4 * shell::kLoopbackBacklog && !probe; ++i) {
    auto client = std::make_unique<PendingClient>(port);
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
  EXPECT_EQ(h.cancel(port), shell::Answer::error("Connection refused (os error 111)"));
  EXPECT_TRUE(h.recorder.events().empty());
}

// No more than kMaxLiveListeners run at once, however many starts a page makes; every further
// start is refused with a clear text and costs no thread and no descriptor. Listeners that end
// free their places.
TEST(ListenerLimitsTest, LiveListenersAreCapped) {
  ASSERT_EQ(kMaxLiveListeners, 16u);
  const size_t threads_before = thread_count();
  const size_t files_before = open_file_count();
  {
    Harness h;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < kMaxLiveListeners; ++i) ports.push_back(h.start());
    const size_t threads_full = thread_count();
    const size_t files_full = open_file_count();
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

sockaddr_in6 ipv6_loopback(uint16_t port) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port);
  address.sin6_addr = in6addr_loopback;
  return address;
}

// A listening socket of another process on [::1] and the given port; -1 when that fails.
int squat_ipv6(uint16_t port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in6 address = ipv6_loopback(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(fd, 1) == 0) {
    return fd;
  }
  ::close(fd);
  return -1;
}

// Browsers try [::1] first for "localhost". A listener holds [::1] on its port as well, so no
// other process can take it there and be sent the address; a port whose [::1] another process
// holds is not used. A browser that reaches the listener over [::1] is served like any other.
TEST(ListenerLimitsTest, TheIpv6LoopbackOnTheListenersPortIsHeldToo) {
  Harness h;
  const uint16_t port = h.start();
  EXPECT_EQ(squat_ipv6(port), -1) << "another process could listen on [::1]:" << port;

  // The browser, sent to localhost, reaches the listener over [::1].
  const int browser = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in6 address = ipv6_loopback(port);
  ASSERT_EQ(::connect(browser, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /cb HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nFull-Url: http://localhost:" + std::to_string(port) +
                              "/?code=1#f\r\n\r\n";
  ASSERT_EQ(::send(browser, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  char end;
  EXPECT_EQ(::recv(browser, &end, 1, 0), 0);  // closed without an answer
  ::close(browser);
  ASSERT_TRUE(h.os.all_ended());
  EXPECT_EQ(h.recorder.events(),
            (std::vector<RaisedEvent>{
                {"oauth://url",
                 web::Json("http://localhost:" + std::to_string(port) + "/?code=1#f")}}));

  // Another process holds [::1] on a port first: that port is refused, the next one is used.
  const int squatter = squat_ipv6(0);
  ASSERT_GE(squatter, 0);
  sockaddr_in6 squatted{};
  socklen_t length = sizeof squatted;
  ASSERT_EQ(::getsockname(squatter, reinterpret_cast<sockaddr*>(&squatted), &length), 0);
  const std::string taken = std::to_string(ntohs(squatted.sin6_port));
  EXPECT_EQ(call(h.facility, "start", json_body("{\"config\":{\"ports\":[" + taken + "]}}")),
            shell::Answer::error("Address already in use (os error 98)"));
  const uint16_t next = h.start("{\"ports\":[" + taken + ",0]}");
  EXPECT_NE(std::to_string(next), taken);
  EXPECT_EQ(h.cancel(next), shell::Answer::null());
  ::close(squatter);
  ASSERT_TRUE(h.os.all_ended());
}

}  // namespace
}  // namespace vc::services::oauth

namespace vc::services::oauth {
namespace {

// The CPU time (user and system, in clock ticks) of the process's threads named name.
long cpu_ticks_of_threads(const std::string& name) {
  long ticks = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string thread_name;
    std::getline(comm, thread_name);
    if (thread_name != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the ")" that ends the name: state is field 3, utime 14 and stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    ticks += utime + stime;
  }
  return ticks;
}

// Out of descriptors, every accept fails while a connection waits. The listener backs off
// instead of spinning, and a cancel, which needs no descriptor, still stops it. The listener's
// CPU time over the spell is printed for the record.
TEST(ListenerLimitsTest, FailingAcceptsBackOffAndCancelStillStops) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' runtime opens descriptors of its own (a pipe to probe memory) and reports
  // false faults when it cannot.
  GTEST_SKIP() << "needs every descriptor of the process to be taken";
#endif
  Harness h;
  const uint16_t port = h.start();
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  {
    Client waiting(port);
    ASSERT_TRUE(waiting.connected());
    // No descriptor is left for the listener's accept (nor for anyone else).
    limit.rlim_cur = open_file_count();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const long ticks_before = cpu_ticks_of_threads("oauth-listener");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a spell of failing accepts
    const long ticks = cpu_ticks_of_threads("oauth-listener") - ticks_before;
    std::printf("listener CPU over 500 ms of failing accepts: %ld ms\n",
                ticks * 1000 / ::sysconf(_SC_CLK_TCK));
    const shell::Answer cancelled = h.cancel(port);
    const bool ended = h.os.all_ended();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);  // before anything else can fail
    EXPECT_EQ(cancelled, shell::Answer::null());
    ASSERT_TRUE(ended);
  }
  EXPECT_TRUE(h.recorder.events().empty());
  EXPECT_FALSE(Client(port).connected());
}

}  // namespace
}  // namespace vc::services::oauth
