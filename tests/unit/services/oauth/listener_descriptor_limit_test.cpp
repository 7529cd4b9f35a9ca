// What a local client can do to a listener when the process has no descriptor left: the
// listener's accepts fail. Linux only: it takes the process's descriptor limit (RLIMIT_NOFILE).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "services/oauth/loopback_listener.h"
#include "tests/unit/services/oauth/oauth_test_support.h"

namespace vc::services::oauth {
namespace {

using namespace testing;

// The process's CPU time so far (user and system). Reading it takes no descriptor, which matters
// while none is left.
std::chrono::microseconds process_cpu_time() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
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
    // No descriptor is left for the listener's accept (nor for anyone else): the limit is the
    // count, and any gap below it is filled. Nothing in this block may need a descriptor until
    // the limit is back.
    limit.rlim_cur = open_file_count().value();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    const auto cpu_before = process_cpu_time();  // the test's own thread only sleeps
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a spell of failing accepts
    const auto cpu = process_cpu_time() - cpu_before;
    const shell::Answer cancelled = h.cancel(port);
    const bool ended = h.os.all_ended();
    for (int fd : fillers) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);  // before anything else can fail
    std::printf("process CPU over 500 ms of failing accepts: %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()));
    EXPECT_EQ(cancelled, shell::Answer::null());
    ASSERT_TRUE(ended);
  }
  EXPECT_TRUE(h.recorder.events().empty());
  EXPECT_FALSE(Client(port).connected());
}

}  // namespace
}  // namespace vc::services::oauth
