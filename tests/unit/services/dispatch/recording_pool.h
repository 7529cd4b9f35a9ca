// A stand-in for the worker pool that keeps what dispatch hands it and runs it only when asked,
// so a test sees which calls hop to the pool and that their answers wait for it; and a call from
// the app's page as a transport hands it to dispatch. Tests of real facilities behind dispatch.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/dispatch/dispatch.h"
#include "src/shell/bridge_names.h"

namespace vc::services::testing {

inline constexpr const char* kTestInvokeKey = "0123456789abcdefghij";

class RecordingPool {
 public:
  // Dispatch settings whose worker pool is this stand-in.
  DispatchSettings settings() {
    DispatchSettings settings;
    settings.invoke_key = kTestInvokeKey;
    settings.local_addresses = {"ipc://localhost"};
    settings.channel_fetch_command = shell::bridge_names().channel_fetch_command;
    settings.run_async = [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
    return settings;
  }

  size_t waiting() const { return tasks_.size(); }

  // Runs what was handed over, in order.
  void run_all() {
    std::vector<std::function<void()>> tasks = std::exchange(tasks_, {});
    for (auto& task : tasks) task();
  }

 private:
  std::vector<std::function<void()>> tasks_;
};

// "plugin:{facility}|{command}" with body from the app's page (https://www.vellumcove.com/app) in
// the window and web view labelled label.
inline shell::CallRequest app_page_call(std::string identifier, web::Json body,
                                        std::string label = "main", uint64_t document = 0) {
  shell::CallRequest request;
  request.command = std::move(identifier);
  request.origin = web::parse_url("https://www.vellumcove.com/app").value();
  request.body = std::move(body);
  request.invoke_key = kTestInvokeKey;
  request.window_label = label;
  request.webview_label = std::move(label);
  request.document = document;
  return request;
}

}  // namespace vc::services::testing
