#include "src/shell/win32/shell_execute.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/shell/win32/wide_text.h"

namespace vc::shell::win32 {
namespace {

// The handler command registered for a scheme, or "" when there is none.
std::wstring registered_command(const wchar_t* scheme) {
  std::wstring key = std::wstring(scheme) + L"\\shell\\open\\command";
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return L"";
  }
  return value;
}

// Points the recording stand-in at a fresh file for one test and reads back what it wrote.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* scheme : {L"http", L"https", L"mailto", L"tel"}) {
      ASSERT_NE(registered_command(scheme).find(L"shell_execute_recorder"), std::wstring::npos)
          << "the recording stand-in is not the handler of " << wide_to_utf8(scheme)
          << "; run the Windows tests through tools/test --windows";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name());
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    record_ = std::filesystem::temp_directory_path() /
              ("vc-shell-execute-" + name + "-" + std::to_string(GetCurrentProcessId()) + ".txt");
    std::filesystem::remove(record_);
    SetEnvironmentVariableW(L"VC_SHELL_EXECUTE_RECORD", record_.wstring().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"VC_SHELL_EXECUTE_RECORD", nullptr);
    std::error_code ignored;
    std::filesystem::remove(record_, ignored);
  }

  // The lines recorded so far, once there are at least count of them. The stand-in is a separate
  // process that the system starts after ShellExecuteExW returns, so its line comes a moment
  // later; after a minute without it the open is taken to have reached no handler.
  std::vector<std::string> wait_for_lines(size_t count) {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 600; ++attempt) {
      lines.clear();
      std::ifstream in(record_, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return lines;
  }

  std::filesystem::path record_;
};

struct AddressCase {
  const char* name;
  const char* address;
};

// What the page or the policies may hand over; each reaches the handler byte for byte.
const AddressCase kAddressCases[] = {
    {"https_with_query_and_fragment", "https://www.vellumcove.com/pricing?plan=pro#faq"},
    {"http_bare_prefix", "http://"},  // the opener's pattern admits it ("*" matches nothing)
    {"http_with_backslashes", "http:\\\\example.com\\a\\b"},  // "/" and "\" match in the scope
    {"mailto_with_fields", "mailto:someone@example.com?subject=Hello%20there&body=a%26b"},
    {"tel_number", "tel:+1-555-0100"},
    {"percent_escapes_kept", "https://example.com/a%20b/%E2%82%AC?q=%22x%22"},
    {"non_ascii_text", "https://example.com/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC"},
    {"space_in_page_text", "https://example.com/a b"},
    {"port_and_credentials", "https://user:pw@example.com:8443/x"},
};

class ShellExecuteAddressTest : public ShellExecuteTest,
                                public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ShellExecuteAddressTest, HandlerReceivesTheAddressUnchanged) {
  auto opened = shell_execute_open(GetParam().address);
  ASSERT_TRUE(opened) << opened.error().text();
  auto lines = wait_for_lines(1);
  ASSERT_EQ(lines.size(), 1u) << "the handler was not started";
  EXPECT_EQ(lines[0], GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Table, ShellExecuteAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileCase {
  const char* name;
  const char* address;
  const char* received;  // what the handler must get as its one argument
};

// Page text that tries to break out of the handler's quoted argument.
const HostileCase kHostileCases[] = {
    {"quote_then_arguments", "https://example.com/a\" --new-window \"file:///C:/x",
     "https://example.com/a%22 --new-window %22file:///C:/x"},
    {"mailto_quote", "mailto:a@example.com\" /p \"", "mailto:a@example.com%22 /p %22"},
    {"line_break", "https://example.com/a\r\n& calc", "https://example.com/a%0D%0A& calc"},
    {"tab_and_delete", "tel:1\t2\x7F", "tel:1%092%7F"},
};

class ShellExecuteHostileTest : public ShellExecuteTest,
                                public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ShellExecuteHostileTest, AddressStaysOneArgument) {
  EXPECT_EQ(quote_safe_address(GetParam().address), GetParam().received);
  ASSERT_TRUE(shell_execute_open(GetParam().address));
  EXPECT_EQ(wait_for_lines(1), std::vector<std::string>{GetParam().received});
}

INSTANTIATE_TEST_SUITE_P(Table, ShellExecuteHostileTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellExecuteTest, RepeatedOpensAreNotMerged) {
  const std::string address = "https://www.vellumcove.com/pricing";
  ASSERT_TRUE(shell_execute_open(address));
  ASSERT_EQ(wait_for_lines(1).size(), 1u);
  ASSERT_TRUE(shell_execute_open(address));
  EXPECT_EQ(wait_for_lines(2), (std::vector<std::string>{address, address}));
}

struct RefusedCase {
  const char* name;
  const char* address;
};

// Text that Windows would open as something other than an address for a web, mail or telephone
// handler; none of it may reach ShellExecuteExW.
const RefusedCase kRefusedCases[] = {
    {"file_address", "file:///C:/windows/system32/calc.exe"},
    {"program_path", "C:\\windows\\system32\\notepad.exe"},
    {"bare_program_name", "notepad"},
    {"ftp_address", "ftp://example.com/"},
    {"upper_case_scheme", "HTTPS://example.com/"},  // the scope compares case-sensitively too
    {"shell_folder", "shell:startup"},
    {"leading_space", " https://example.com/"},
    {"empty", ""},
};

class ShellExecuteRefusalTest : public ShellExecuteTest,
                                public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ShellExecuteRefusalTest, OtherTextIsRefusedBeforeTheSystemSeesIt) {
  EXPECT_FALSE(is_shell_execute_address(GetParam().address));
  auto opened = shell_execute_open(GetParam().address);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, ERROR_ACCESS_DENIED);
  // Then a real open: it must be the only line, so the refused text started nothing.
  ASSERT_TRUE(shell_execute_open("tel:1"));
  EXPECT_EQ(wait_for_lines(1), std::vector<std::string>{"tel:1"});
}

INSTANTIATE_TEST_SUITE_P(Table, ShellExecuteRefusalTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::win32
