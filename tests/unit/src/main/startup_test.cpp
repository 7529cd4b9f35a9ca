/*
 * Runs run_shell to its end with a fake backend in place of the platform's. On the success path
 * the fake's shared record shows what was started; on the failure paths a table sets one error in
 * the fake before handing it over, and the process must end with the matching text. Those runs
 * happen in a death test's child process, so the parent judges them by exit status and standard
 * error alone.
 */
#include "src/main/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "config/product.h"
#include "tests/unit/src/shell/fake_backend.h"
#include "tests/unit/table_cases.h"

namespace vc::app {
namespace {

using vc::test::PrintTo;

using shell::ShellError;
using shell::ShellErrorKind;
using shell::testing::FakeBackend;

TEST(StartupTest, BuildsTheContextOnAnEightMibThreadThenOpensTheMainWindowAndExitsZero) {
  auto backend = std::make_unique<FakeBackend>();
  // Taken before the move below: run_shell owns the backend afterwards, and this shared pointer
  // keeps the record readable once it returns.
  auto record = backend->record;
  EXPECT_EQ(run_shell(std::move(backend)), 0);
  ASSERT_EQ(record->threads.size(), 1u);
  EXPECT_EQ(record->threads[0].stack_size, 8'388'608u);
  EXPECT_EQ(record->ready_reports, 1);
  ASSERT_EQ(record->windows.size(), 1u);
  EXPECT_EQ(record->windows[0].label, "main");
}

struct FatalCase {
  const char* name;
  std::optional<int> spawn_errno;
  std::optional<ShellError> start_error;
  std::optional<ShellError> window_error;
  std::string expected_stderr;  // a regular expression over the whole of standard error
};

// One error is set in each row and the other two stay nullopt, so the text can come from a single
// failing step. The 11 in the first text is the value of EAGAIN on Linux.
const FatalCase kFatalCases[] = {
    {"context_thread_not_created", EAGAIN, std::nullopt, std::nullopt,
     "^unable to create thread with 8MiB stack: Resource temporarily unavailable \\(os error "
     "11\\)\n$"},
    {"build_fails", std::nullopt,
     ShellError{ShellErrorKind::kWindowSystemUnavailable, "cannot open display"}, std::nullopt,
     // The shell's name is the platform's own ("Vellumcove shell", "Vellumcove Windows shell").
     "^error while running " + std::string(config::kShellName) +
         ": failed to start the window system: cannot open display\n$"},
    {"main_window_not_created", std::nullopt, std::nullopt,
     ShellError{ShellErrorKind::kWindowCreationFailed, "no web view"},
     "^Failed to setup app: error encountered during setup hook: failed to create window: no web "
     "view\n$"},
};

class StartupDeathTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(StartupDeathTest, EndsTheProcessWithTheFatalText) {
  auto run = [] {
    auto backend = std::make_unique<FakeBackend>();
    backend->fake_os.spawn_errno = GetParam().spawn_errno;
    backend->start_error = GetParam().start_error;
    backend->window_error = GetParam().window_error;
    return run_shell(std::move(backend));
  };
  EXPECT_EXIT(run(), shell::testing::ended_by_fatal(), GetParam().expected_stderr);
}

INSTANTIATE_TEST_SUITE_P(Table, StartupDeathTest, ::testing::ValuesIn(kFatalCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::app
