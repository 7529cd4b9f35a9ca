/*
 * Checks the Windows side of the OS services: thread creation, error texts, UTF-8 and UTF-16
 * conversion, and the fatal exit. The thread tests run current_thread_facts inside the spawned
 * thread and compare the stack and name it reports with the options asked for. The error tests
 * build the expected text from FormatMessageW at run time, so they hold in whatever language the
 * system answers. Conversions are compared with fixed literals.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>

#include "src/shell/os_services.h"
#include "src/shell/win32/wide_text.h"
#include "src/shell/win32/win32_error.h"
#include "tests/unit/src/shell/fake_backend.h"

namespace vc::shell {
namespace {

struct ThreadFacts {
  size_t reserved_stack = 0;
  std::string name;
};

// Both queries describe the calling thread, so this must run on the thread under test.
ThreadFacts current_thread_facts() {
  ThreadFacts facts;
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  facts.reserved_stack = high - low;
  using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // The function is looked up at run time because older Windows versions lack it; the name then
  // stays empty.
  auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR description = nullptr;
  if (get_description && SUCCEEDED(get_description(GetCurrentThread(), &description))) {
    facts.name = wide_to_utf8(description);
    // The system allocates the description and leaves it to the caller to free with LocalFree.
    LocalFree(description);
  }
  return facts;
}

struct ThreadCase {
  const char* name;
  ThreadOptions options;
};

// Stack sizes must stay multiples of 64 KiB for the exact comparison to hold: 8 MiB is 128 units,
// 1 MiB is 16. The last name is split into two literals because "d" and "e" are hex digits and
// would otherwise be read as part of the \xA4 escape.
const ThreadCase kThreadCases[] = {
    {"eight_mib_named", {"build-context", 8 * 1024 * 1024}},
    {"default_stack", {"opener", kDefaultThreadStackSize}},
    {"long_name_kept", {"a-very-long-thread-name-that-windows-keeps", kDefaultThreadStackSize}},
    {"non_ascii_name", {"f\xC3\xA4" "den", 1024 * 1024}},
};

class Win32ThreadTest : public ::testing::TestWithParam<ThreadCase> {};

// The stack is reserved at exactly the asked size (a multiple of the 64 KiB allocation unit here),
// whatever threads came before: Windows keeps no stack cache.
TEST_P(Win32ThreadTest, JoinableThreadHasTheReservedStackAndName) {
  testing::PlatformOnlyOsServices os;
  ThreadFacts facts;
  auto thread = os.spawn_joinable(GetParam().options, [&] { facts = current_thread_facts(); });
  ASSERT_TRUE(thread) << thread.error().text();
  // The thread writes facts through a reference, so they may be read only after the join.
  thread->join();
  EXPECT_EQ(facts.reserved_stack, GetParam().options.stack_size);
  EXPECT_EQ(facts.name, GetParam().options.name);
}

TEST_P(Win32ThreadTest, DetachedThreadRunsWithoutBeingWaitedFor) {
  testing::PlatformOnlyOsServices os;
  std::promise<ThreadFacts> ran;
  auto spawned = os.spawn_detached(GetParam().options,
                                   [&ran] { ran.set_value(current_thread_facts()); });
  ASSERT_TRUE(spawned) << spawned.error().text();
  // There is no thread to join here; get() blocks until the detached thread has stored its facts.
  ThreadFacts facts = ran.get_future().get();
  EXPECT_EQ(facts.reserved_stack, GetParam().options.stack_size);
  EXPECT_EQ(facts.name, GetParam().options.name);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32ThreadTest, ::testing::ValuesIn(kThreadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32OsServicesTest, StackLargerThanTheSystemTakesIsRefused) {
  testing::PlatformOnlyOsServices os;
  bool ran = false;
  // _beginthreadex takes the size as a 32-bit number; a larger one is refused, not cut.
  auto thread = os.spawn_joinable({"huge", (size_t{1} << 32) + 65536}, [&] { ran = true; });
  // Cut to 32 bits, 4294967296 + 65536 would leave 65536, a size a thread can start with, so a
  // silent cut would show as a success here.
  ASSERT_FALSE(thread);
  EXPECT_EQ(thread.error().code, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(thread.error().text(), os_error_from_win32(ERROR_INVALID_PARAMETER).text());
  EXPECT_FALSE(ran);
}

struct ErrorCase {
  const char* name;
  unsigned long code;
};

const ErrorCase kErrorCases[] = {
    {"file_not_found", ERROR_FILE_NOT_FOUND},
    {"access_denied", ERROR_ACCESS_DENIED},
    {"no_association", ERROR_NO_ASSOCIATION},
    {"not_enough_memory", ERROR_NOT_ENOUGH_MEMORY},
};

class Win32ErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

// The text is the system's own message, without the line break FormatMessageW ends it with, then
// " (os error N)" with the code in decimal.
TEST_P(Win32ErrorTextTest, IsTheSystemMessageThenTheCode) {
  const unsigned long code = GetParam().code;
  wchar_t raw[512] = {};
  // IGNORE_INSERTS leaves placeholders such as %1 in the text as they are, since no arguments are
  // passed for them.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, raw, 512, nullptr);
  ASSERT_GT(length, 0u) << "the system has no message for " << code;
  std::string expected = wide_to_utf8(raw);
  // Makes sure the raw message really ends in a line break; otherwise the comparison below would
  // not show that os_error_from_win32 removes it.
  ASSERT_TRUE(expected.ends_with("\r\n") || expected.ends_with("\n"));
  while (expected.back() == '\n' || expected.back() == '\r' || expected.back() == ' ') {
    expected.pop_back();
  }
  OsError error = os_error_from_win32(code);
  EXPECT_EQ(error.code, static_cast<int>(code));
  EXPECT_EQ(error.message, expected);
  EXPECT_EQ(error.text(), expected + " (os error " + std::to_string(code) + ")");
  EXPECT_EQ(error.text().find_first_of("\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32ErrorTextTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 805306367 is 0x2FFFFFFF in decimal. With no system message to show, fixed words take its place
// and the code is still given.
TEST(Win32OsServicesTest, CodeWithoutASystemMessageStillNamesItsNumber) {
  EXPECT_EQ(os_error_from_win32(0x2FFFFFFFu).text(), "Unknown error (os error 805306367)");
}

TEST(Win32OsServicesTest, NtStatusOfBCryptBecomesItsWin32Error) {
  // The casts are needed because the status is a signed 32-bit long on Windows: 0xC000000D becomes
  // -1073741811.
  EXPECT_EQ(win32_error_of_ntstatus(static_cast<long>(0xC000000DL)), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win32_error_of_ntstatus(static_cast<long>(0xC0000017L)), ERROR_NOT_ENOUGH_MEMORY);
}

struct TextCase {
  const char* name;
  const char* utf8;
  const wchar_t* wide;
};

// The last row lies beyond U+FFFF: four UTF-8 bytes become the two UTF-16 units D83D DE00 and must
// join into one character again on the way back.
const TextCase kTextCases[] = {
    {"empty", "", L""},
    {"ascii", "https://example.com/", L"https://example.com/"},
    {"two_byte", "caf\xC3\xA9", L"caf\u00e9"},
    {"three_byte", "\xE2\x82\xAC", L"\u20ac"},
    {"astral_pair", "\xF0\x9F\x98\x80", L"\U0001F600"},
};

class WideTextTest : public ::testing::TestWithParam<TextCase> {};

// Each direction is compared with its own literal, so mistakes that cancel out in a round trip
// still show.
TEST_P(WideTextTest, RoundTripsBetweenUtf8AndUtf16) {
  EXPECT_EQ(utf8_to_wide(GetParam().utf8), std::wstring(GetParam().wide));
  EXPECT_EQ(wide_to_utf8(GetParam().wide), std::string(GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(Table, WideTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte FF never occurs in UTF-8, and D800 is half of a pair without its other half. Each
// becomes one U+FFFD, and the letters on both sides survive.
TEST(WideTextTest, IllFormedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8_to_wide("a\xFF" "b"), std::wstring(L"a\uFFFDb"));
  EXPECT_EQ(wide_to_utf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a\xEF\xBF\xBD" "b");
}

// EXPECT_EXIT runs the statement in a child process, so ending it leaves this test program
// running. The predicate judges how the child ended, and the last argument is a pattern matched
// against its stderr.
TEST(Win32OsServicesDeathTest, FatalWritesTheMessageAndEndsAbnormally) {
  EXPECT_EXIT(fatal("app url must parse"), testing::ended_by_fatal(), "app url must parse\n");
}

}  // namespace
}  // namespace vc::shell
