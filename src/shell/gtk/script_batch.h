// Script evaluation for one web view, batched: every script asked for before the UI thread gets to
// the batch is evaluated in the same engine call, in the order asked. A burst of event deliveries
// or answers raised in one main-loop turn costs one message to the web process instead of one
// each.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/shell/gtk/gobject_ref.h"

namespace vc::shell::gtk {

class ScriptBatch {
 public:
  explicit ScriptBatch(WeakObjectRef view);

  // Queues script for the view's top-level document. Any thread. The first script of a batch
  // posts its evaluation to the UI thread; the ones that follow before it runs join it. A script
  // that throws does not keep the later ones of its batch from running.
  void add(std::string script, std::string source_uri);

  // The one script that runs the batch: the script itself for a batch of one, otherwise each
  // script in its own try block, in order, a failure going to the console. Pure.
  struct Script {
    std::string source;
    std::string source_uri;
  };
  static std::string joined_source(const std::vector<Script>& batch);

 private:
  struct Pending {
    std::mutex mutex;
    std::vector<Script> scripts;
  };
  static void evaluate(const WeakObjectRef& view, Pending& pending);

  WeakObjectRef view_;
  // Shared with the posted evaluation, which may run after this batch's owner is gone.
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace vc::shell::gtk
