#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "src/shell/os_services.h"
#include "tests/unit/src/shell/fake_backend.h"
#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;

struct ThreadFacts {
  size_t stack_size = 0;
  std::string name;
};

ThreadFacts current_thread_facts() {
  ThreadFacts facts;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &facts.stack_size);
    pthread_attr_destroy(&attributes);
  }
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  facts.name = name;
  return facts;
}

struct ThreadCase {
  const char* name;
  ThreadOptions options;
  const char* expected_name;
};

const ThreadCase kThreadCases[] = {
    {"eight_mib_named", {"build-context", 8 * 1024 * 1024}, "build-context"},
    {"default_stack", {"opener", kDefaultThreadStackSize}, "opener"},
    // Linux keeps 15 bytes of a thread name; longer names are cut, not refused.
    {"long_name_is_cut", {"a-very-long-thread-name", kDefaultThreadStackSize}, "a-very-long-thr"},
};

class JoinableThreadDeathTest : public ::testing::TestWithParam<ThreadCase> {};

// Each case runs in a fresh child process: glibc keeps the stacks of finished threads and may
// hand one up to four times larger to a later thread, so exactness holds where start-up needs it
// (the first thread of the process), not after other threads have come and gone.
TEST_P(JoinableThreadDeathTest, RunsWithTheExactStackSizeAndName) {
  auto check_in_fresh_process = [] {
    testing::PlatformOnlyOsServices os;
    ThreadFacts facts;
    auto thread = os.spawn_joinable(GetParam().options, [&] { facts = current_thread_facts(); });
    if (!thread) {
      std::fprintf(stderr, "spawn failed: %s\n", thread.error().text().c_str());
      std::exit(2);
    }
    thread->join();
    std::fprintf(stderr, "stack %zu name %s\n", facts.stack_size, facts.name.c_str());
    std::exit(facts.stack_size == GetParam().options.stack_size &&
                      facts.name == GetParam().expected_name
                  ? 0
                  : 1);
  };
  EXPECT_EXIT(check_in_fresh_process(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Table, JoinableThreadDeathTest, ::testing::ValuesIn(kThreadCases),
                         vc::test::CaseName());

TEST(PosixOsServicesTest, DetachedThreadRunsWithoutBeingWaitedFor) {  // size: see above
  testing::PlatformOnlyOsServices os;
  std::promise<ThreadFacts> ran;
  auto spawned = os.spawn_detached({"detached", 1024 * 1024},
                                   [&ran] { ran.set_value(current_thread_facts()); });
  ASSERT_TRUE(spawned);
  auto future = ran.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_GE(future.get().stack_size, 1024u * 1024u);
}

TEST(PosixOsServicesTest, ThreadCreationFailureCarriesTheSystemErrorText) {
  testing::PlatformOnlyOsServices os;
  bool ran = false;
  // Smaller than PTHREAD_STACK_MIN: the system refuses the attribute.
  auto thread = os.spawn_joinable({"tiny", 1}, [&] { ran = true; });
  ASSERT_FALSE(thread);
  EXPECT_EQ(thread.error().code, EINVAL);
  EXPECT_EQ(thread.error().text(), "Invalid argument (os error 22)");
  EXPECT_FALSE(ran);
}

TEST(PosixOsServicesTest, OsErrorTextIsSystemMessageThenCode) {
  EXPECT_EQ(os_error_from_errno(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_from_errno(EAGAIN).text(), "Resource temporarily unavailable (os error 11)");
}

TEST(PosixOsServicesDeathTest, FatalWritesTheMessageAndAborts) {
  EXPECT_EXIT(fatal("app url must parse"), ::testing::KilledBySignal(SIGABRT),
              "^app url must parse\n$");
}

}  // namespace
}  // namespace vc::shell
