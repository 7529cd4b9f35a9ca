// Unit tests build with the default product domain, "vellumcove.com".
#include "services/dispatch/dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/shell/bridge_names.h"
#include "tests/unit/table_cases.h"

namespace vc::services {
namespace {

using vc::test::PrintTo;

using ::testing::HasSubstr;
using ::testing::Not;

// Goes into both the dispatcher settings and the default requests, so a call passes the key check
// unless a test names another key.
constexpr const char* kKey = "0123456789abcdefghij";

// A facility with the commands it is given; a call answers "{facility}|{command}" as JSON text and
// records which thread kind ran it.
class RecordingFacility : public shell::Facility {
 public:
  RecordingFacility(std::string name, std::map<std::string, shell::CommandKind> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  // The map is keyed by std::string with the default comparator, so the view is copied before the
  // lookup. An empty result means the facility lacks the command. That is how "plugin:oauth|start"
  // gets past its grant and still answers "Command start not found".
  std::optional<shell::CommandKind> command_kind(std::string_view command) const override {
    auto found = commands_.find(std::string(command));
    if (found == commands_.end()) return std::nullopt;
    return found->second;
  }
  // Responds before it returns. With a pool that runs tasks at once, the answer is therefore in
  // the caller's Outcome by the time dispatch comes back.
  void run_command(shell::Invocation invocation) override {
    // Overwritten by each run, so it describes the latest call and not a sum.
    grants_seen = invocation.grants.size();
    invocation.respond(
        shell::Answer::json_value(web::Json(name_ + "|" + invocation.command)));
  }
  size_t grants_seen = 0;

 private:
  std::string name_;
  std::map<std::string, shell::CommandKind> commands_;
};

// Resolved once, on first use, and shared by the tests. Being static, it outlives each dispatcher
// that is handed a reference to it.
const context::PermissionTable& table() {
  static const context::PermissionTable resolved =
      context::PermissionTable::resolve_default().value();
  return resolved;
}

using shell::CommandKind;

// The shell's facilities with the commands they have; "oauth" lacks "start" here, so a granted
// command that its facility does not know can be shown.
shell::FacilityRegistry registry(bool with_oauth = true) {
  shell::FacilityRegistry facilities;
  // The one async command in the registry. It is what lets a table row expect async_tasks to be 1,
  // while the kSync commands expect 0.
  facilities.add(std::make_unique<RecordingFacility>(
      "opener", std::map<std::string, CommandKind>{{"open_url", CommandKind::kAsync}}));
  // Leaving "oauth" out does not touch the permission table, so its commands stay granted and the
  // call gets as far as the facility lookup.
  if (with_oauth) {
    facilities.add(std::make_unique<RecordingFacility>(
        "oauth", std::map<std::string, CommandKind>{{"cancel", CommandKind::kSync}}));
  }
  // Name and command have to agree with channel_fetch_command in the settings: that command is let
  // through without a grant, even from an unrelated origin and window.
  facilities.add(std::make_unique<RecordingFacility>(
      shell::bridge_names().channel_facility,
      std::map<std::string, CommandKind>{{"fetch", CommandKind::kSync}}));
  facilities.add(std::make_unique<RecordingFacility>(
      "event", std::map<std::string, CommandKind>{{"listen", CommandKind::kSync},
                                                  {"unlisten", CommandKind::kSync}}));
  // "minimize" is implemented here but has no grant for the www page, so a refusal of it must come
  // from the permission check and not from a missing command.
  facilities.add(std::make_unique<RecordingFacility>(
      "window", std::map<std::string, CommandKind>{{"set_focus", CommandKind::kSync},
                                                   {"minimize", CommandKind::kSync}}));
  return facilities;
}

// Answers are kept in a list and not as one value, so that no answer and a second answer both show
// up as a wrong size.
struct Outcome {
  std::vector<shell::Answer> answers;
  int async_tasks = 0;
};

// A dispatcher over facilities; each call's answers and pool tasks are collected apart.
class TestDispatcher {
 public:
  // settings() binds a reference to current_, and the dispatcher keeps a closure over it. The
  // object must therefore stay at one address, and the registry passed in must outlive it.
  explicit TestDispatcher(const shell::FacilityRegistry& facilities)
      : dispatcher_(settings(current_), table(), facilities) {}

  Outcome call(std::string command, std::string origin, std::string window = "main",
               std::string key = kKey) {
    Outcome outcome;
    // Points the pool closure at this call's outcome. It has to be set before dispatch, because an
    // async command runs its task, and so counts it, inside that call.
    current_ = &outcome;
    shell::CallRequest request;
    request.command = std::move(command);
    request.origin = web::parse_url(origin).value();
    request.body = web::Json::object();
    request.invoke_key = std::move(key);
    request.window_label = window;
    request.webview_label = window;
    // No web view is passed, which is enough here because RecordingFacility reads just the grants,
    // the command and the responder.
    dispatcher_.dispatch(std::move(request), nullptr,
                         [&outcome](shell::Answer answer) { outcome.answers.push_back(answer); });
    // The outcome is a local, so the pointer is cleared before the address goes stale.
    current_ = nullptr;
    return outcome;
  }

 private:
  // Static because it runs in the initializer list, before dispatcher_ exists. It takes the
  // pointer by reference: a copy would hold the null it had at construction and miss what call()
  // assigns later.
  static DispatchSettings settings(Outcome*& current) {
    DispatchSettings settings;
    settings.invoke_key = kKey;
    settings.local_addresses = {"ipc://localhost"};
    settings.channel_fetch_command = shell::bridge_names().channel_fetch_command;
    // Runs the task at once, counting it: the test sees which commands went to the pool.
    settings.run_async = [&current](std::function<void()> task) {
      ++current->async_tasks;
      task();
    };
    return settings;
  }

  // Declared ahead of dispatcher_ so that it is initialized first; the dispatcher's settings
  // capture a reference to it.
  Outcome* current_ = nullptr;
  Dispatcher dispatcher_;
};

// Builds a new dispatcher for the one call, so no earlier lookup can affect the answer. The test
// of remembered lookups uses this as its yardstick.
Outcome call(const shell::FacilityRegistry& facilities, std::string command, std::string origin,
             std::string window = "main", std::string key = kKey) {
  return TestDispatcher(facilities).call(std::move(command), std::move(origin), std::move(window),
                                         std::move(key));
}

struct DispatchCase {
  const char* name;
  std::string command;
  std::string origin;
  std::string window;
  std::string answer;  // the JSON text of the one answer
  // Checked apart from the text, because a success and a failure can both carry a JSON string.
  bool failure;
  int async_tasks;
};

const DispatchCase kCases[] = {
    {"granted_async_from_www", "plugin:opener|open_url", "https://www.vellumcove.com/app", "main",
     R"("opener|open_url")", false, 1},
    {"granted_sync_from_www", "plugin:event|listen", "https://www.vellumcove.com/app", "main",
     R"("event|listen")", false, 0},
    {"granted_sync_from_apex", "plugin:oauth|cancel", "https://vellumcove.com/", "main",
     R"("oauth|cancel")", false, 0},
    {"granted_from_local_page", "plugin:window|set_focus", "ipc://localhost/x", "main",
     R"("window|set_focus")", false, 0},
    {"implemented_but_not_granted", "plugin:window|minimize", "https://www.vellumcove.com/app",
     "main", R"("Command plugin:window|minimize not allowed by ACL")", true, 0},
    {"other_window_label", "plugin:event|listen", "https://www.vellumcove.com/app", "second",
     R"("Command plugin:event|listen not allowed by ACL")", true, 0},
    {"application_command_remote", "do_something", "https://www.vellumcove.com/app", "main",
     R"("Command do_something not allowed by ACL")", true, 0},
    {"application_command_local", "do_something", "ipc://localhost/", "main",
     R"("Command do_something not found")", true, 0},
    // A loopback name is a network address that any local process can serve: remote.
    {"application_command_from_loopback_name", "do_something", "http://cove.localhost/", "main",
     R"("Command do_something not allowed by ACL")", true, 0},
    {"local_scheme_on_another_port", "plugin:window|set_focus", "ipc://localhost:8123/", "main",
     R"("Command plugin:window|set_focus not allowed by ACL")", true, 0},
    {"channel_fetch_exempt_from_any_origin", "plugin:cove-channel|fetch",
     "https://www.elsewhere.test/", "other", R"("cove-channel|fetch")", false, 0},
    {"granted_command_its_facility_lacks", "plugin:oauth|start", "https://www.vellumcove.com/app",
     "main", R"("Command start not found")", true, 0},
    {"unknown_facility_exempt_command", "plugin:nothing|fetch", "https://www.vellumcove.com/app",
     "main", R"("Command plugin:nothing|fetch not allowed by ACL")", true, 0},
};

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, AnswersOnce) {
  const DispatchCase& c = GetParam();
  auto facilities = registry();
  Outcome outcome = call(facilities, c.command, c.origin, c.window);
  // Fatal on a wrong count, because the next lines index the first answer.
  ASSERT_EQ(outcome.answers.size(), 1u);
  EXPECT_EQ(outcome.answers[0].json_text(), c.answer);
  EXPECT_EQ(outcome.answers[0].kind() == shell::Answer::Kind::kFailure, c.failure);
  EXPECT_EQ(outcome.async_tasks, c.async_tasks);
}

// The prefix names this suite "Table/DispatchTest", which keeps it apart from the plain tests that
// also use the name DispatchTest.
INSTANTIATE_TEST_SUITE_P(Table, DispatchTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

// A dispatcher remembers recent permission lookups: the remembered answer of one caller never
// stands for another's (origin, window, command), however many callers come between.
TEST(DispatchTest, OneDispatcherAnswersEveryCallerAsAFreshOneWould) {
  auto facilities = registry();
  TestDispatcher dispatcher(facilities);
  auto answer_of = [](const Outcome& outcome) {
    return outcome.answers.size() == 1 ? outcome.answers[0].json_text() : "no single answer";
  };
  // The first round starts with nothing remembered. Later rounds repeat the same callers after a
  // hundred others have come between, so both kept and displaced entries are met.
  for (int round = 0; round < 3; ++round) {
    for (const DispatchCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      // Compared with the table's fixed text, while the two variants below are compared with a
      // fresh dispatcher because the table holds no answer for them.
      EXPECT_EQ(answer_of(dispatcher.call(c.command, c.origin, c.window)), c.answer);
      // The same command from a foreign origin, and from the case's origin in another window.
      EXPECT_EQ(answer_of(dispatcher.call(c.command, "https://www.elsewhere.test/app", c.window)),
                answer_of(call(facilities, c.command, "https://www.elsewhere.test/app", c.window)));
      EXPECT_EQ(answer_of(dispatcher.call(c.command, c.origin, "second")),
                answer_of(call(facilities, c.command, c.origin, "second")));
    }
    // More distinct callers than the dispatcher remembers, some with commands longer than it
    // keeps.
    for (int i = 0; i < 100; ++i) {
      // The trailing number makes each command distinct. For i = 1 it is "plugin:event|listen1";
      // for i = 10 it is the 19-character stem, 8192 x's and "10", 8213 characters in all. Ten of
      // the hundred are long.
      const std::string command =
          "plugin:event|listen" + std::string(i % 10 == 0 ? 8192 : 0, 'x') + std::to_string(i);
      EXPECT_EQ(answer_of(dispatcher.call(command, "https://www.vellumcove.com/app")),
                answer_of(call(facilities, command, "https://www.vellumcove.com/app")));
    }
  }
}

TEST(DispatchTest, EveryGrantedCommandIsRefusedOutsideTheProductsHttpsOriginsLoopbackIncluded) {
  auto facilities = registry();
  for (const char* command :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:window|set_focus",
        "plugin:opener|open_url", "plugin:oauth|start", "plugin:oauth|cancel"}) {
    // Each origin misses the product's two in some part: another subdomain, http in place of
    // https, the product name as a mere prefix of a foreign host, or a loopback name or address
    // with and without a port.
    for (const char* origin : {"https://other.vellumcove.com/", "http://www.vellumcove.com/app",
                               "http://vellumcove.com/", "https://www.elsewhere.test/app",
                               "https://www.vellumcove.com.elsewhere.test/",
                               "http://cove.localhost/", "https://cove.localhost/",
                               "http://cove.localhost:8123/", "http://localhost/",
                               "http://127.0.0.1:8123/"}) {
      SCOPED_TRACE(std::string(command) + " from " + origin);
      Outcome outcome = call(facilities, command, origin);
      ASSERT_EQ(outcome.answers.size(), 1u);
      // Dumping the message as a JSON string adds the quotes that json_text() also carries.
      // "oauth|start" gets this text too, so the refusal comes before the facility is asked
      // whether it knows the command.
      EXPECT_EQ(outcome.answers[0].json_text(),
                web::Json("Command " + std::string(command) + " not allowed by ACL").dump());
    }
  }
}

TEST(DispatchTest, GrantedFacilityMissingFromTheRegistry) {
  auto facilities = registry(/*with_oauth=*/false);
  Outcome outcome = call(facilities, "plugin:oauth|cancel", "https://www.vellumcove.com/app");
  ASSERT_EQ(outcome.answers.size(), 1u);
  EXPECT_EQ(outcome.answers[0].json_text(), R"("plugin oauth not found")");
}

TEST(DispatchTest, FacilityReceivesTheMatchedGrants) {
  auto facilities = registry();
  call(facilities, "plugin:event|listen", "https://www.vellumcove.com/app");
  // One grant per product origin admits the www host; the local-page grant does not.
  EXPECT_EQ(static_cast<RecordingFacility*>(facilities.find("event"))->grants_seen, 1u);
}

TEST(DispatchTest, ForeignInvokeKeysGetOneLinePerPage) {
  auto facilities = registry();
  // Local addresses and the channel command stay unset: a request with the wrong key is dropped,
  // so these tests do not depend on them.
  DispatchSettings settings;
  settings.invoke_key = kKey;
  settings.run_async = [](std::function<void()> task) { task(); };
  Dispatcher dispatcher(std::move(settings), table(), facilities);
  int answers = 0;
  auto send = [&](std::string label, uint64_t document, std::string command) {
    shell::CallRequest request;
    request.command = std::move(command);
    request.origin = web::parse_url("https://www.vellumcove.com/app").value();
    request.body = web::Json::object();
    request.invoke_key = "forged";
    request.window_label = request.webview_label = std::move(label);
    // Stands for one page load. Together with the label it decides whether a line has already been
    // written for the page.
    request.document = document;
    dispatcher.dispatch(std::move(request), nullptr, [&answers](shell::Answer) { ++answers; });
  };
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 500; ++i) send("main", 1, "plugin:event|listen");
  send("main", 2, "plugin:event|listen\nforged line");  // the page reloaded: one more line
  for (int i = 0; i < 500; ++i) send("main", 2, "plugin:event|listen");
  std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answers, 0);
  // 1001 calls give two lines, one for document 1 and one for document 2. A raw line break from
  // the page's command would have made it three.
  EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 2) << diagnostic;
  // The page's text is quoted: a line break in it cannot start a line of its own.
  EXPECT_THAT(diagnostic, HasSubstr(R"("plugin:event|listen\nforged line")"));
}

TEST(DispatchTest, ForeignInvokeKeyIsDroppedWithOneLineThatHoldsNoKey) {
  auto facilities = registry();
  // Twenty characters, the same length as kKey, so the two differ in content and not in size.
  const std::string forged = "forgedforgedforged!!";
  ::testing::internal::CaptureStderr();
  Outcome outcome =
      call(facilities, "plugin:event|listen", "https://www.vellumcove.com/app", "main", forged);
  std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(outcome.answers.empty());
  EXPECT_EQ(outcome.async_tasks, 0);
  EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1);
  EXPECT_THAT(diagnostic, HasSubstr("invoke key"));
  // Neither the expected key nor the one the page sent may reach the log.
  EXPECT_THAT(diagnostic, Not(HasSubstr(kKey)));
  EXPECT_THAT(diagnostic, Not(HasSubstr(forged)));
}

}  // namespace
}  // namespace vc::services
