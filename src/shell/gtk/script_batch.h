// Script evaluation for one web view, batched: scripts asked for one after another, with nothing
// else posted to the UI thread in between, are evaluated in the same main-loop turn, and those of
// one source address in one engine call. A burst of event deliveries or answers raised in one
// turn costs one message to the web process instead of one each.
//
// Batching changes nothing a script can tell:
// - Order: a script joins the batch waiting on the UI thread only while that batch is the work
//   posted last; otherwise it starts a batch of its own, posted after what came in between. So a
//   script never overtakes work posted before it, whatever else posts to the UI thread.
// - Meaning: every script is wrapped the same way, alone or batched, in a block of its own whose
//   failure goes to the console: a top-level `const` is the script's own, a throw stops only its
//   script, and a trailing line comment cannot swallow the wrapper.
// - Stack traces: each engine call carries the source address its scripts share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

struct Script {
  std::string source;
  std::string source_uri;
};

// script as it is evaluated, in a block of its own: "try {" on the script's first line, so a
// script that starts its engine call keeps its line numbers, and the catch on a line of its own
// after it. Pure.
std::string wrapped_script(std::string_view source);

// The engine calls that evaluate batch, in order: consecutive scripts with one source address
// make one call, their wrapped sources joined. Pure.
std::vector<Script> engine_calls(const std::vector<Script>& batch);

class ScriptBatch {
 public:
  // The UI thread's queue as the batch sees it: post returns the work's place in the order of
  // everything posted, last_post the place of the work posted last. Both from any thread.
  struct UiQueue {
    std::function<uint64_t(std::function<void()>)> post;
    std::function<uint64_t()> last_post;
  };
  // Makes one engine call on the UI thread.
  using Evaluate = std::function<void(const Script& call)>;

  ScriptBatch(UiQueue ui, Evaluate evaluate);
  // The real UI thread (post_to_ui), evaluating in view's top-level document while it lives.
  explicit ScriptBatch(WeakObjectRef view);

  // Queues script for evaluation. Any thread.
  void add(std::string script, std::string source_uri);

 private:
  struct Batch {
    std::vector<Script> scripts;
    uint64_t place = 0;  // its evaluation's place among the work posted to the UI thread
  };
  // Shared with every posted evaluation, which may run after the batch's owner is gone.
  struct State {
    std::mutex mutex;
    std::shared_ptr<Batch> waiting;  // posted, not yet run: the one batch a script may join
  };
  static void run(State& state, const std::shared_ptr<Batch>& batch, const Evaluate& evaluate);

  UiQueue ui_;
  Evaluate evaluate_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vc::shell::gtk
