// Scripts batched for one view: in order with everything else posted to the UI thread, each
// wrapped the same way alone or batched, each engine call under its scripts' own source address.
// The UI thread is a plain queue here; the engine calls run in JavaScriptCore, the web engine's
// own JavaScript engine, in one context per case, like the documents of one view.
#include "src/shell/gtk/script_batch.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell::gtk {
namespace {

using vc::test::PrintTo;

// One step of a case: a script for the batch, other work posted to the UI thread (which pushes
// its tag to `ran`), or a main-loop turn that runs everything posted so far.
struct Step {
  enum Kind { kScript, kOther, kTurn } kind;
  std::string text;  // the script's source, or the other work's tag
  std::string source_uri;
};

Step script(std::string source, std::string source_uri = "a.js") {
  return {Step::kScript, std::move(source), std::move(source_uri)};
}
Step other(std::string tag) { return {Step::kOther, std::move(tag), ""}; }
Step turn() { return {Step::kTurn, "", ""}; }

struct BatchCase {
  const char* name;
  std::vector<Step> steps;
  std::string ran;                        // `ran.join()` at the end
  std::vector<std::string> engine_calls;  // the source address of each engine call, in order
};

// The UI thread's queue: work in the order posted, each with its place.
struct FakeUiQueue {
  std::deque<std::function<void()>> pending;
  uint64_t posted = 0;

  void turn() {
    std::deque<std::function<void()>> batch;
    batch.swap(pending);
    for (auto& work : batch) work();
  }
};

class ScriptBatchTest : public ::testing::TestWithParam<BatchCase> {
 protected:
  ScriptBatchTest() : context_(jsc_context_new()) {  // (transfer full)
    g_autoptr(JSCValue) setup = jsc_context_evaluate(context_, "var ran = [];", -1);
  }
  ~ScriptBatchTest() override { g_object_unref(context_); }

  void evaluate(const std::string& source, const std::string& source_uri) {
    // (transfer full)
    g_autoptr(JSCValue) result = jsc_context_evaluate_with_source_uri(
        context_, source.data(), static_cast<gssize>(source.size()), source_uri.c_str(), 1);
  }

  std::string ran() {
    g_autoptr(JSCValue) result = jsc_context_evaluate(context_, "ran.join()", -1);
    g_autofree char* text = jsc_value_to_string(result);  // (transfer full)
    return text ? text : "";
  }

  JSCContext* context_;
};

TEST_P(ScriptBatchTest, KeepsOrderMeaningAndSourceAddress) {
  FakeUiQueue ui;
  std::vector<std::string> calls;
  ScriptBatch batch(
      {[&ui](std::function<void()> work) {
         ui.pending.push_back(std::move(work));
         return ++ui.posted;
       },
       [&ui] { return ui.posted; }},
      [&](const Script& call) {
        calls.push_back(call.source_uri);
        evaluate(call.source, call.source_uri);
      });
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::kScript: batch.add(step.text, step.source_uri); break;
      case Step::kOther:
        ui.pending.push_back([this, tag = step.text] { evaluate("ran.push('" + tag + "')", "x"); });
        ++ui.posted;
        break;
      case Step::kTurn: ui.turn(); break;
    }
  }
  ui.turn();
  EXPECT_EQ(ran(), GetParam().ran);
  EXPECT_EQ(calls, GetParam().engine_calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBatchTest,
    ::testing::Values(
        BatchCase{"one_script", {script("ran.push(1)")}, "1", {"a.js"}},
        BatchCase{"scripts_of_one_turn_share_a_call",
                  {script("ran.push(1)"), script("ran.push(2)"), script("ran.push(3)")},
                  "1,2,3",
                  {"a.js"}},
        // A later script must not join a batch that other work was posted after: it would run
        // before that work.
        BatchCase{"work_posted_between_is_not_overtaken",
                  {script("ran.push(1)"), other("x"), script("ran.push(2)")},
                  "1,x,2",
                  {"a.js", "a.js"}},
        BatchCase{"a_script_after_a_turn_starts_a_new_batch",
                  {script("ran.push(1)"), turn(), script("ran.push(2)")},
                  "1,2",
                  {"a.js", "a.js"}},
        BatchCase{"each_source_address_keeps_its_own_call",
                  {script("ran.push(1)", "a.js"), script("ran.push(2)", "b.js"),
                   script("ran.push(3)", "b.js"), script("ran.push(4)", "a.js")},
                  "1,2,3,4",
                  {"a.js", "b.js", "a.js"}},
        // Each of the next three shows a script alone in its engine call, then batched.
        BatchCase{"a_throwing_script_stops_only_itself",
                  {script("throw new Error('x')"), turn(), script("ran.push(1)"),
                   script("ran.push(2); null.x; ran.push('no')"), script("throw new Error('y')"),
                   script("ran.push(3)")},
                  "1,2,3",
                  {"a.js", "a.js"}},
        BatchCase{"a_trailing_line_comment_swallows_nothing",
                  {script("ran.push(1) // done"), turn(), script("ran.push(2)\n//# sourceURL=a.js"),
                   script("ran.push(3) // done"), script("ran.push(4)")},
                  "1,2,3,4",
                  {"a.js", "a.js"}},
        // A top-level const is the script's own, alone or batched: it is not left behind as a
        // global for later scripts, and two scripts may each declare the same name.
        BatchCase{"a_top_level_const_is_the_scripts_own",
                  {script("const x = 1; ran.push(x)"), turn(), script("ran.push(typeof x)"),
                   script("const y = 2; ran.push(y)"), script("const y = 3; ran.push(y)"),
                   script("ran.push(typeof y)")},
                  "1,undefined,2,3,undefined",
                  {"a.js", "a.js"}}),
    vc::test::CaseName());

struct CallCase {
  const char* name;
  std::vector<Script> batch;
  std::vector<Script> calls;
};

class EngineCallsTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(EngineCallsTest, JoinsWrappedScriptsOfOneAddress) {
  const std::vector<Script> calls = engine_calls(GetParam().batch);
  ASSERT_EQ(calls.size(), GetParam().calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].source, GetParam().calls[i].source) << i;
    EXPECT_EQ(calls[i].source_uri, GetParam().calls[i].source_uri) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineCallsTest,
    ::testing::Values(
        // The script's first line is the call's first line, so its line numbers are its own.
        CallCase{"alone_wrapped_on_its_first_line",
                 {{"f()", "a.js"}},
                 {{"try {f()\n} catch (e) { console.error(e); }\n", "a.js"}}},
        CallCase{"same_address_joined",
                 {{"f()", "a.js"}, {"g()", "a.js"}},
                 {{"try {f()\n} catch (e) { console.error(e); }\n"
                   "try {g()\n} catch (e) { console.error(e); }\n",
                   "a.js"}}},
        CallCase{"another_address_another_call",
                 {{"f()", "a.js"}, {"g()", "b.js"}},
                 {{"try {f()\n} catch (e) { console.error(e); }\n", "a.js"},
                  {"try {g()\n} catch (e) { console.error(e); }\n", "b.js"}}}),
    vc::test::CaseName());

}  // namespace
}  // namespace vc::shell::gtk
