// The opener facility against the compiled-in permission table (default product domain), with
// OS services that record what they were asked to open instead of asking the desktop.
#include "services/opener/opener_facility.h"
#include "tests/unit/services/dispatch/recording_pool.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vc::services::opener {
namespace {

using vc::test::PrintTo;

// Replaces only the opening of addresses; everything else stays as PlatformOsServices has it.
// opened has no lock, so a test may read it only while no other thread can be inside an open.
class RecordingOsServices : public shell::PlatformOsServices {
 public:
  web::Result<void, shell::OsError> open_with_default_handler(const std::string& address) override {
    // Recorded before failure is looked at, so an open that fails still shows that the desktop was
    // asked. The desktop failure test below relies on this order.
    opened.push_back(address);
    if (failure) return web::fail(*failure);
    return web::Result<void, shell::OsError>::ok();
  }
  std::vector<std::string> opened;
  std::optional<shell::OsError> failure;  // set: every open fails with it
};

// Resolved on first use and then shared by the tests here. The static lasts until the process
// ends, so facilities and dispatchers may keep the reference, and it is const, so one test cannot
// change it for the next.
const context::PermissionTable& table() {
  static const context::PermissionTable resolved =
      context::PermissionTable::resolve_default().value();
  return resolved;
}

// Runs "plugin:opener|{command}" with body (JSON text) and returns the answer.
shell::Answer call(OpenerFacility& facility, std::string command, std::string_view body) {
  // The request carries the full name, such as "plugin:opener|open_url", and the invocation the
  // bare "open_url". The full name has to be built first, because command is moved into the
  // invocation below.
  shell::CallRequest request;
  request.command = "plugin:opener|" + command;
  request.body = web::Json::parse(body);
  std::optional<shell::Answer> answer;
  // The responder writes to a local through a reference, so the answer has to arrive before this
  // function returns. It does, although the commands are of the asynchronous kind: run_command
  // works on the calling thread, and handing over to a worker is left to the dispatcher.
  facility.run_command(shell::Invocation{std::move(command), std::move(request), {}, nullptr,
                                         [&](shell::Answer given) { answer = std::move(given); }});
  // The fallback below equals the answer of a successful open, so this check is what reveals a
  // command that did not answer.
  EXPECT_TRUE(answer.has_value()) << "the command did not answer";
  return answer.value_or(shell::Answer::null());
}

// One open_url call. No row sets a desktop failure, so each failure text comes from the argument
// or scope checks, and opened is true in exactly the rows whose failure is nullptr.
struct OpenCase {
  const char* name;
  const char* body;           // the call's arguments
  const char* failure;        // the answer's error text; nullptr: answered null
  bool opened;                // the address reached the desktop, unchanged
};

// An empty program name still counts as a named program, so it is refused and the text ends in
// "with "; null counts as none. The bodies are raw strings, so only JSON unescapes them:
// http:\\\\host there is the address http:\\host. The javascript row needs the delimiter j because
// its address contains )" and would end a plain raw string early.
const OpenCase kOpenCases[] = {
    {"https", R"({"url": "https://www.vellumcove.com/pricing?a=1#b"})", nullptr, true},
    {"http", R"({"url": "http://example.test/"})", nullptr, true},
    {"mailto", R"({"url": "mailto:someone@vellumcove.com?subject=Hi"})", nullptr, true},
    {"tel", R"({"url": "tel:+44-20-7946-0000"})", nullptr, true},
    {"ftp", R"({"url": "ftp://files.test/x"})", "Not allowed to open url ftp://files.test/x",
     false},
    {"file", R"({"url": "file:///etc/passwd"})", "Not allowed to open url file:///etc/passwd",
     false},
    {"javascript", R"j({"url": "javascript:alert(1)"})j",
     "Not allowed to open url javascript:alert(1)", false},
    {"about", R"({"url": "about:blank"})", "Not allowed to open url about:blank", false},
    // Patterns compare case-sensitively and the address is not normalised first.
    {"upper_case_scheme", R"({"url": "HTTPS://www.vellumcove.com/"})",
     "Not allowed to open url HTTPS://www.vellumcove.com/", false},
    {"leading_space", R"({"url": " https://x.test/"})", "Not allowed to open url  https://x.test/",
     false},
    // "/" and "\" match each other, and the address goes on exactly as received.
    {"backslashes", R"({"url": "http:\\\\host"})", nullptr, true},
    {"mixed_slashes", R"({"url": "https:/\\host/path"})", nullptr, true},
    // "*" matches the empty run.
    {"bare_http_prefix", R"({"url": "http://"})", nullptr, true},
    {"scheme_without_slashes", R"({"url": "https:host"})", "Not allowed to open url https:host",
     false},
    {"with_program", R"({"url": "https://x.test/", "with": "firefox"})",
     "Not allowed to open url https://x.test/ with firefox", false},
    {"with_empty_program", R"({"url": "https://x.test/", "with": ""})",
     "Not allowed to open url https://x.test/ with ", false},
    {"with_null", R"({"url": "https://x.test/", "with": null})", nullptr, true},
    {"url_missing", R"({"with": null})",
     "invalid args `url` for command `open_url`: command open_url missing required key url", false},
    {"url_not_text", R"({"url": 7})",
     "invalid args `url` for command `open_url`: invalid type: integer `7`, expected a string",
     false},
    {"with_not_text", R"({"url": "https://x.test/", "with": true})",
     "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string",
     false},
};

class OpenUrlTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenUrlTest, OpensWhatTheScopeAdmitsAndRefusesTheRest) {
  const OpenCase& row = GetParam();
  RecordingOsServices os;
  OpenerFacility facility;
  // attach comes before any command, as it hands over the table with the opener's scope and the
  // services that do the opening. os is declared before the facility, so it is destroyed after it.
  ASSERT_TRUE(facility.attach(table(), os));
  shell::Answer answer = call(facility, "open_url", row.body);
  if (row.failure) {
    EXPECT_EQ(answer.kind(), shell::Answer::Kind::kFailure);
    // Going through Json adds the quotes and escapes that json_text() carries, so the table can
    // hold the plain message.
    EXPECT_EQ(answer.json_text(), web::Json(row.failure).dump());
  } else {
    EXPECT_EQ(answer.kind(), shell::Answer::Kind::kJson);
    EXPECT_EQ(answer.json_text(), "null");
  }
  if (row.opened) {
    // Read back from the row's own body after JSON unescaping, so the comparison shows that the
    // facility passed the address on without normalising it. Comparing the whole vector also
    // checks that it was opened once.
    std::string address = web::Json::parse(row.body)["url"];
    EXPECT_EQ(os.opened, std::vector<std::string>{address});
  } else {
    EXPECT_EQ(os.opened, std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenUrlTest, ::testing::ValuesIn(kOpenCases), vc::test::CaseName());

// The scope admits tel:123, so the refusal can only come from the desktop. The answer joins
// message and code: code 95 with "Operation not supported" gives "Operation not supported (os
// error 95)".
TEST(OpenerFacilityTest, ADesktopFailureAnswersTheOsErrorText) {
  RecordingOsServices os;
  os.failure = shell::OsError{95, "Operation not supported"};  // what GIO's "not supported" gives
  OpenerFacility facility;
  ASSERT_TRUE(facility.attach(table(), os));
  shell::Answer answer = call(facility, "open_url", R"({"url": "tel:123"})");
  EXPECT_EQ(answer.kind(), shell::Answer::Kind::kFailure);
  EXPECT_EQ(answer.json_text(), web::Json("Operation not supported (os error 95)").dump());
  EXPECT_EQ(os.opened, std::vector<std::string>{"tel:123"});
}

TEST(OpenerFacilityTest, HasThreeAsynchronousCommandsAndOpensNoPaths) {
  RecordingOsServices os;
  OpenerFacility facility;
  ASSERT_TRUE(facility.attach(table(), os));
  for (const char* command : {"open_url", "open_path", "reveal_item_in_dir"}) {
    EXPECT_EQ(facility.command_kind(command), shell::CommandKind::kAsync) << command;
  }
  // Names are compared whole: "open" begins two of the real commands and is still unknown.
  EXPECT_EQ(facility.command_kind("open"), std::nullopt);
  // The table never lets these through; should a call arrive all the same, nothing opens.
  for (const char* command : {"open_path", "reveal_item_in_dir"}) {
    // Only the kind of answer is checked, so the wording of this refusal is not fixed by the test.
    shell::Answer answer = call(facility, command, R"({"path": "/etc"})");
    EXPECT_EQ(answer.kind(), shell::Answer::Kind::kFailure) << command;
  }
  EXPECT_EQ(os.opened, std::vector<std::string>{});
}

// No attach here: the script has to be available before the facility has a table or OS services.
TEST(OpenerFacilityTest, ItsPageScriptNamesTheBridgeAndTheCommand) {
  OpenerFacility facility;
  std::vector<std::string> scripts = facility.page_scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].find("{{"), std::string::npos);
  EXPECT_NE(scripts[0].find("window[\"__COVE_INTERNALS__\"]"), std::string::npos);
  EXPECT_NE(scripts[0].find("\"plugin:opener|open_url\""), std::string::npos);
}

// Through dispatch: opening waits on the desktop, so the call goes to the worker pool and nothing
// is opened or answered until a worker runs it.
TEST(OpenerFacilityTest, DispatchHandsOpenUrlToTheWorkerPool) {
  RecordingOsServices os;
  shell::FacilityRegistry facilities;
  // The registry takes ownership, so attach is called while owned still points to the facility. os
  // is declared first and so outlives the registry and the facility in it.
  auto owned = std::make_unique<OpenerFacility>();
  ASSERT_TRUE(owned->attach(table(), os));
  facilities.add(std::move(owned));
  services::testing::RecordingPool pool;
  const Dispatcher dispatcher(pool.settings(), table(), facilities);
  std::optional<shell::Answer> answer;
  dispatcher.dispatch(services::testing::app_page_call("plugin:opener|open_url",
                                                       {{"url", "https://x.test/"}}),
                      nullptr, [&](shell::Answer given) { answer = std::move(given); });
  // State before a worker runs: one job waits, with no answer and nothing opened. The job still
  // refers to answer and os, so it has to run before this test's locals go away.
  EXPECT_EQ(pool.waiting(), 1u);
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(os.opened, std::vector<std::string>{});
  pool.run_all();
  // An empty optional differs from every answer, so this also checks that an answer arrived.
  EXPECT_EQ(answer, shell::Answer::null());
  EXPECT_EQ(os.opened, std::vector<std::string>{"https://x.test/"});
}

}  // namespace
}  // namespace vc::services::opener
