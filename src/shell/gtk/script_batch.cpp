#include "src/shell/gtk/script_batch.h"

#include <webkit2/webkit2.h>

#include <utility>

#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {
namespace {

constexpr std::string_view kOpen = "try {";
constexpr std::string_view kClose = "\n} catch (e) { console.error(e); }\n";

ScriptBatch::UiQueue ui_thread_queue() {
  return {[](std::function<void()> work) { return post_to_ui(std::move(work)); }, last_ui_post};
}

ScriptBatch::Evaluate evaluate_in(WeakObjectRef view) {
  return [view = std::move(view)](const Script& call) {
    auto web_view = view.lock<WebKitWebView>();
    if (!web_view) return;
    webkit_web_view_evaluate_javascript(web_view.get(), call.source.data(),
                                        static_cast<gssize>(call.source.size()), nullptr,
                                        call.source_uri.c_str(), nullptr, nullptr, nullptr);
  };
}

}  // namespace

std::string wrapped_script(std::string_view source) {
  std::string wrapped(kOpen);
  wrapped.append(source).append(kClose);
  return wrapped;
}

std::vector<Script> engine_calls(const std::vector<Script>& batch) {
  std::vector<Script> calls;
  for (const Script& script : batch) {
    if (calls.empty() || calls.back().source_uri != script.source_uri) {
      calls.push_back({"", script.source_uri});
    }
    calls.back().source += wrapped_script(script.source);
  }
  return calls;
}

ScriptBatch::ScriptBatch(UiQueue ui, Evaluate evaluate)
    : ui_(std::move(ui)), evaluate_(std::move(evaluate)) {}

ScriptBatch::ScriptBatch(WeakObjectRef view)
    : ScriptBatch(ui_thread_queue(), evaluate_in(std::move(view))) {}

void ScriptBatch::add(std::string script, std::string source_uri) {
  // NOTE: the state's lock is held across the look at the queue and the post, and the posted
  // evaluation takes it before it looks at its batch: a script either joins a batch that nothing
  // was posted after, or its own batch is posted, never both or neither. (The queue never holds
  // its own lock while it runs work, so the two locks are always taken in this order.)
  std::lock_guard lock(state_->mutex);
  if (state_->waiting && state_->waiting->place == ui_.last_post()) {
    state_->waiting->scripts.push_back({std::move(script), std::move(source_uri)});
    return;
  }
  auto batch = std::make_shared<Batch>();
  batch->scripts.push_back({std::move(script), std::move(source_uri)});
  state_->waiting = batch;
  batch->place = ui_.post([state = state_, batch, evaluate = evaluate_] {
    run(*state, batch, evaluate);
  });
}

void ScriptBatch::run(State& state, const std::shared_ptr<Batch>& batch, const Evaluate& evaluate) {
  std::vector<Script> scripts;
  {
    std::lock_guard lock(state.mutex);
    if (state.waiting == batch) state.waiting.reset();
    scripts.swap(batch->scripts);
  }
  for (const Script& call : engine_calls(scripts)) evaluate(call);
}

}  // namespace vc::shell::gtk
