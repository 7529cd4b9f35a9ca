/*
 * Drives a Bridge through scheme requests and host messages, with a fake web view and a fake
 * dispatch around it. A typical test sends a request, reads the parsed call from dispatch_, then
 * runs or drops the stored responder and looks at what came back: a SchemeResponse, a reply string
 * or a script on view_. Several answers are given on a second thread that is joined before the
 * results are read, which covers answering off the calling thread without a race in the test.
 */
#include "services/bridge/bridge.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/shell/window.h"

namespace vc::services::bridge {
namespace {

using shell::Answer;
using shell::CallRequest;
using shell::SchemeRequest;
using shell::SchemeResponse;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;

// A web view that records the scripts it is asked to evaluate, from any thread.
class RecordingWebView : public shell::WebViewHandle {
 public:
  explicit RecordingWebView(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  void evaluate_script(std::string script, std::string source_uri) override {
    std::lock_guard lock(mutex_);
    scripts_.emplace_back(std::move(script), std::move(source_uri));
  }
  void request_focus() override {}
  uint64_t document_serial() const override { return 1; }  // one page for the test's life
  // Returns a copy made under the lock, so a test can walk it while another thread evaluates a
  // script.
  std::vector<std::pair<std::string, std::string>> scripts() {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  std::string label_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> scripts_;
};

// Records every dispatched call and keeps its responder for the test to answer.
struct RecordingDispatch {
  // calls[i] and responders[i] belong to the same request, as fn() appends to both in step.
  // Keeping a responder here leaves its call open until the test runs it or clears the vector.
  std::vector<CallRequest> calls;
  std::vector<shell::Responder> responders;
  // The returned function captures this, so the struct must stay in place and outlive the bridge
  // that holds it.
  Bridge::DispatchFn fn() {
    return [this](CallRequest call, std::shared_ptr<shell::WebViewHandle>, shell::Responder r) {
      calls.push_back(std::move(call));
      responders.push_back(std::move(r));
    };
  }
};

class BridgeTest : public ::testing::Test {
 protected:
  // dispatch_ and channels_ are declared ahead of bridge_, whose initialiser uses both; members
  // are destroyed in reverse order, so bridge_ goes while they still exist.
  RecordingDispatch dispatch_;
  std::shared_ptr<ChannelStore> channels_ = std::make_shared<ChannelStore>();
  Bridge bridge_{"k3y.k3y.k3y.k3y.k3y.", "{scheme}://localhost", channels_, dispatch_.fn()};
  std::shared_ptr<RecordingWebView> view_ = std::make_shared<RecordingWebView>("main");
};

// Builds a request that reaches dispatch as it stands; tests then change the part they are about.
// command goes into the address unchanged, so a name with ':' or '|' must be passed
// percent-encoded.
SchemeRequest post(const char* command) {
  SchemeRequest request;
  request.method = "POST";
  request.uri = std::string("ipc://localhost/") + command;
  request.headers = {{"Cove-Callback", "1"},
                     {"Cove-Error", "2"},
                     {"Cove-Invoke-Key", "k3y.k3y.k3y.k3y.k3y."},
                     {"Origin", "https://www.vellumcove.com"}};
  return request;
}

TEST_F(BridgeTest, DocumentScriptsCarryTheLabelAndTheKey) {
  // Asks for a label other than view_'s "main", which shows that the label comes from the
  // argument. The "{scheme}" placeholder is expected to come through unfilled.
  const std::vector<std::string> scripts = bridge_.document_scripts("other");
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_THAT(scripts[0], HasSubstr("\"__COVE_BRIDGE__\""));
  EXPECT_THAT(scripts[1], HasSubstr("\"k3y.k3y.k3y.k3y.k3y.\""));
  EXPECT_THAT(scripts[1], HasSubstr("\"ipc://localhost\""));
  EXPECT_THAT(scripts[2], HasSubstr("label: \"other\""));
  EXPECT_THAT(scripts[3], HasSubstr("\"{scheme}://localhost\""));
}

TEST_F(BridgeTest, SchemeRequestGoesToDispatchAndTheAnswerBecomesTheResponse) {
  std::optional<SchemeResponse> response;
  bridge_.handle_scheme_request(view_, post("plugin%3Aevent%7Clisten"),
                                [&](SchemeResponse r) { response = std::move(r); });
  ASSERT_EQ(dispatch_.calls.size(), 1u);
  EXPECT_EQ(dispatch_.calls[0].command, "plugin:event|listen");
  EXPECT_EQ(dispatch_.calls[0].window_label, "main");
  EXPECT_FALSE(response.has_value());

  // Answered later, from another thread.
  std::thread([&] { dispatch_.responders[0](Answer::json("3")); }).join();
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 200);
  EXPECT_THAT(response->headers, Contains(Pair("Cove-Response", "ok")));
  EXPECT_EQ(std::string(response->body.begin(), response->body.end()), "3");
}

TEST_F(BridgeTest, SchemeRequestsThatDoNotParseAreAnsweredWithoutDispatch) {
  struct Row {
    const char* name;
    std::shared_ptr<shell::WebViewHandle> view;
    const char* method;
    uint16_t status;
    std::string body;
    bool body_too_large = false;
  };
  // The last two rows differ only in the view and both expect 413, so the size check must win over
  // the missing view, which alone gives 500. The bound in the text is 64 * 1024 * 1024 bytes.
  const Row rows[] = {
      {"gone_view", nullptr, "POST", 500, "failed to acquire webview reference"},
      {"options", view_, "OPTIONS", 200, ""},
      {"delete", view_, "DELETE", 405, "only POST and OPTIONS are allowed"},
      // The backend refused to read a body over the bound: refused before anything else.
      {"body_too_large", view_, "POST", 413, "request body is larger than 67108864 bytes", true},
      {"body_too_large_gone_view", nullptr, "POST", 413,
       "request body is larger than 67108864 bytes", true},
  };
  for (const Row& row : rows) {
    SchemeRequest request = post("c");
    request.method = row.method;
    request.body_too_large = row.body_too_large;
    std::optional<SchemeResponse> response;
    bridge_.handle_scheme_request(row.view, request,
                                  [&](SchemeResponse r) { response = std::move(r); });
    ASSERT_TRUE(response.has_value()) << row.name;
    EXPECT_EQ(response->status, row.status) << row.name;
    EXPECT_EQ(std::string(response->body.begin(), response->body.end()), row.body) << row.name;
  }
  EXPECT_TRUE(dispatch_.calls.empty());
}

TEST_F(BridgeTest, ACallThatDispatchDropsIsFinishedWithAnEmptyForbidden) {
  // A vector rather than an optional, so that a second response would be noticed as well as a
  // missing one.
  std::vector<SchemeResponse> responses;
  bridge_.handle_scheme_request(view_, post("plugin%3Aevent%7Clisten"),
                                [&](SchemeResponse r) { responses.push_back(std::move(r)); });
  ASSERT_EQ(dispatch_.calls.size(), 1u);
  EXPECT_TRUE(responses.empty());
  // Dispatch lets go of the responder without answering (a foreign invoke key), from a worker.
  std::thread([&] { dispatch_.responders.clear(); }).join();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 403);
  EXPECT_TRUE(responses[0].body.empty());
  // The refusal must not look like an answer from a command, nor repeat the key that the request
  // carried.
  for (const auto& [name, value] : responses[0].headers) {
    EXPECT_NE(name, "Cove-Response");
    EXPECT_NE(name, "content-type");
    EXPECT_THAT(value, ::testing::Not(HasSubstr("k3y")));
  }
}

TEST_F(BridgeTest, AnAnsweredCallIsNotFinishedAgainWhenItsResponderGoes) {
  std::vector<SchemeResponse> responses;
  bridge_.handle_scheme_request(view_, post("plugin%3Aevent%7Clisten"),
                                [&](SchemeResponse r) { responses.push_back(std::move(r)); });
  // The copy shares the answered state with the original: once it has answered, neither a second
  // answer nor the loss of both holders may add a response.
  shell::Responder copy = dispatch_.responders[0];
  copy(Answer::null());
  dispatch_.responders[0](Answer::json("1"));  // a second answer is ignored
  dispatch_.responders.clear();
  copy = nullptr;
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()), "null");
}

TEST_F(BridgeTest, HostMessageIsDispatchedAndAnsweredByAScript) {
  // With a null reply the answer has to be a script. The message's key "k" is not the one bridge_
  // was built with, yet the call is dispatched with it: the bridge hands the key on for dispatch
  // to judge.
  bridge_.handle_host_message(
      view_,
      R"({"cmd":"plugin:oauth|start","callback":5,"error":6,"payload":{"a":1},)"
      R"("options":{"customProtocolIpcBlocked":true},"__COVE_INVOKE_KEY__":"k"})",
      "https://www.vellumcove.com/app", /*reply=*/nullptr);
  ASSERT_EQ(dispatch_.calls.size(), 1u);
  const CallRequest& call = dispatch_.calls[0];
  EXPECT_EQ(call.origin.href(), "https://www.vellumcove.com/app");
  EXPECT_EQ(call.invoke_key, "k");
  EXPECT_EQ(std::get<web::Json>(call.body).dump(), R"({"a":1})");
  EXPECT_TRUE(view_->scripts().empty());

  // Unlike a scheme request, this responder delivers both answers. Joining the first thread before
  // starting the second fixes the script order; success goes to callback 5 and failure to error 6.
  std::thread([&] { dispatch_.responders[0](Answer::json(R"({"port":1})")); }).join();
  std::thread([&] { dispatch_.responders[0](Answer::error("bad")); }).join();
  const auto scripts = view_->scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].first, R"(window["__COVE_INTERNALS__"].runCallback(5, {"port":1}))");
  EXPECT_EQ(scripts[1].first, R"(window["__COVE_INTERNALS__"].runCallback(6, "bad"))");
}

// Where the web view can reply to a message, each answer is the reply "[id,value]" and no script
// runs; only an answer that must travel through a channel still comes as a script.
TEST_F(BridgeTest, HostMessageIsAnsweredByItsReply) {
  struct Case {
    bool blocked;
    Answer answer;
    std::optional<std::string> reply;  // nullopt: answered by a script instead
  };
  // With blocked set, even an object or bytes go inline, the bytes as an array of numbers. Without
  // it, the number 7 and the error string still travel in the reply, while the object and the
  // bytes take the channel.
  const Case cases[] = {
      {true, Answer::null(), "[5,null]"},
      {true, Answer::json(R"({"port":1})"), R"([5,{"port":1}])"},
      {true, Answer::error("bad"), R"([6,"bad"])"},
      {true, Answer::bytes({1, 2}), "[5,[1,2]]"},
      {false, Answer::json("7"), "[5,7]"},
      {false, Answer::error("bad"), R"([6,"bad"])"},
      {false, Answer::json(R"({"port":1})"), std::nullopt},
      {false, Answer::bytes({1, 2}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.json_text());
    // view_ and dispatch_ live across the rows: clearing makes index 0 this row's call, while
    // scripts pile up and are therefore counted from here.
    dispatch_.calls.clear();
    dispatch_.responders.clear();
    const size_t scripts_before = view_->scripts().size();
    std::vector<std::string> replies;
    // The reply callback runs on the answering thread, hence the lock; the join below lets the
    // checks read replies without it.
    std::mutex replies_mutex;
    bridge_.handle_host_message(
        view_,
        std::string(R"({"cmd":"plugin:oauth|start","callback":5,"error":6,"payload":{},)") +
            R"("options":{"customProtocolIpcBlocked":)" + (c.blocked ? "true" : "false") +
            R"(},"__COVE_INVOKE_KEY__":"k"})",
        "https://www.vellumcove.com/app", [&](std::string reply) {
          std::lock_guard lock(replies_mutex);
          replies.push_back(std::move(reply));
        });
    ASSERT_EQ(dispatch_.calls.size(), 1u);
    std::thread([&] { dispatch_.responders[0](c.answer); }).join();
    if (c.reply) {
      EXPECT_EQ(replies, std::vector<std::string>{*c.reply});
      EXPECT_EQ(view_->scripts().size(), scripts_before);
    } else {
      EXPECT_TRUE(replies.empty());
      EXPECT_EQ(view_->scripts().size(), scripts_before + 1);
    }
  }
}

TEST_F(BridgeTest, UnparsableHostMessageLogsAndIsNotDispatched) {
  // The text is 14 characters long, so column 14 is the closing brace, where the object ends
  // without a cmd. error and payload are absent too, but cmd is the one named.
  bridge_.handle_host_message(view_, R"({"callback":1})", "https://www.vellumcove.com/app",
                              nullptr);
  EXPECT_TRUE(dispatch_.calls.empty());
  const auto scripts = view_->scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].first, "console.error(\"missing field `cmd` at line 1 column 14\")");
}

TEST_F(BridgeTest, HostMessageWithoutUsableSenderOrViewIsDropped) {
  const std::string text =
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__COVE_INVOKE_KEY__":"k"})";
  // A sender that is not a URL leaves no script either, unlike a message that fails to parse. The
  // last call combines broken text with no view, so there is nowhere to log the parse error.
  bridge_.handle_host_message(view_, text, "not a url", nullptr);
  bridge_.handle_host_message(nullptr, text, "https://www.vellumcove.com/app", nullptr);
  bridge_.handle_host_message(nullptr, "{", "https://www.vellumcove.com/app", nullptr);
  EXPECT_TRUE(dispatch_.calls.empty());
  EXPECT_TRUE(view_->scripts().empty());
}

}  // namespace
}  // namespace vc::services::bridge
