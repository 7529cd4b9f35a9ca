/*
 * Gathers scripts under a mutex and runs them in one engine call: the add that finds the list
 * empty posts the evaluation, and later ones only append.
 */
#include "src/shell/gtk/script_batch.h"

#include <utility>

#include "src/shell/gtk/ui_thread.h"

namespace vc::shell::gtk {

ScriptBatch::ScriptBatch(WeakObjectRef view) : view_(std::move(view)) {}

void ScriptBatch::add(std::string script, std::string source_uri) {
  {
    std::lock_guard lock(pending_->mutex);
    pending_->scripts.push_back({std::move(script), std::move(source_uri)});
    if (pending_->scripts.size() > 1) return;  // the batch's evaluation is already posted
  }
  post_to_ui([view = view_, pending = pending_] { evaluate(view, *pending); });
}

std::string ScriptBatch::joined_source(const std::vector<Script>& batch) {
  if (batch.size() == 1) return batch.front().source;
  size_t size = 0;
  // The wrapper adds 41 bytes to each script, 6 before it and 35 after, so 64 spare bytes keep the
  // appends within one allocation.
  for (const Script& script : batch) size += script.source.size() + 64;
  std::string joined;
  joined.reserve(size);
  for (const Script& script : batch) {
    // Line breaks around the script: a trailing line comment (a sourceURL) cannot swallow the
    // closing brace.
    joined += "try {\n";
    joined += script.source;
    joined += "\n} catch (e) { console.error(e); }\n";
  }
  return joined;
}

void ScriptBatch::evaluate(const WeakObjectRef& view, Pending& pending) {
  std::vector<Script> batch;
  {
    std::lock_guard lock(pending.mutex);
    // Emptying the list under the lock makes the next add see a size of one and post again; the
    // engine call then runs without the lock.
    batch.swap(pending.scripts);
  }
  auto web_view = view.lock<WebKitWebView>();
  if (!web_view || batch.empty()) return;
  const std::string source = joined_source(batch);
  // The whole batch is attributed to the first script's source_uri.
  webkit_web_view_evaluate_javascript(web_view.get(), source.data(),
                                      static_cast<gssize>(source.size()), nullptr,
                                      batch.front().source_uri.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace vc::shell::gtk
