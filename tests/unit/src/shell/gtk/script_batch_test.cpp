// The one script a batch of evaluations becomes: each script runs in order, a throwing one does
// not stop the ones after it, and a trailing line comment cannot swallow what follows. Run in
// JavaScriptCore, the web engine's own JavaScript engine.
#include "src/shell/gtk/script_batch.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

// The value of `ran.join()` after evaluating source in a fresh context with `ran = []`.
std::string run(const std::string& source) {
  JSCContext* context = jsc_context_new();  // (transfer full)
  g_autoptr(JSCValue) setup = jsc_context_evaluate(context, "var ran = [];", -1);
  g_autoptr(JSCValue) batch = jsc_context_evaluate(context, source.c_str(),
                                                   static_cast<gssize>(source.size()));
  g_autoptr(JSCValue) result = jsc_context_evaluate(context, "ran.join()", -1);
  g_autofree char* text = jsc_value_to_string(result);  // (transfer full)
  std::string ran = text ? text : "";
  g_object_unref(context);
  return ran;
}

struct BatchCase {
  const char* name;
  std::vector<ScriptBatch::Script> scripts;
  std::string ran;
};

class ScriptBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ScriptBatchTest, RunsEveryScriptInOrder) {
  EXPECT_EQ(run(ScriptBatch::joined_source(GetParam().scripts)), GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBatchTest,
    ::testing::Values(
        BatchCase{"one_script_as_it_is", {{"ran.push(1)", "a.js"}}, "1"},
        BatchCase{"in_order", {{"ran.push(1)", "a.js"}, {"ran.push(2)", "b.js"}}, "1,2"},
        BatchCase{"a_throwing_script_stops_only_itself",
                  {{"ran.push(1); null.x; ran.push('no')", "a.js"},
                   {"ran.push(2)", "b.js"},
                   {"throw new Error('x')", "c.js"},
                   {"ran.push(3)", "d.js"}},
                  "1,2,3"},
        BatchCase{"trailing_line_comment",
                  {{"ran.push(1)\n//# sourceURL=a.js", "a.js"}, {"ran.push(2) // done", "b.js"},
                   {"ran.push(3)", "c.js"}},
                  "1,2,3"},
        BatchCase{"each_script_has_its_own_scope",
                  {{"const x = 1; ran.push(x)", "a.js"}, {"const x = 2; ran.push(x)", "b.js"}},
                  "1,2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
