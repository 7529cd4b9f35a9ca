// A backend without a display for unit tests: records what the layer asks of it, runs the "event
// loop" by reporting ready once and then closing every window, and can be told to fail.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/backend.h"

namespace vc::shell::testing {

// How fatal() ends a process on this platform, for death tests: abort(), SIGABRT, on POSIX; on
// Windows exit code 3, the code abort() gives there too.
inline auto ended_by_fatal() {
#ifdef _WIN32
  return ::testing::ExitedWithCode(3);
#else
  return ::testing::KilledBySignal(SIGABRT);
#endif
}

// What the fake saw. Shared, so a test can read it after the backend has been handed over.
struct FakeRecord {
  std::vector<ThreadOptions> threads;  // every thread started through os()
  std::vector<WindowOptions> windows;  // every window created, in order
  int ready_reports = 0;
  std::vector<std::pair<std::string, CustomSchemeHandler>> schemes;  // registered custom schemes
};

// Real POSIX threads and random bytes (they need no display); opening addresses is recorded.
class FakeOsServices : public PlatformOsServices {
 public:
  explicit FakeOsServices(std::shared_ptr<FakeRecord> record) : record_(std::move(record)) {}

  std::optional<int> spawn_errno;  // set: every spawn fails with this error

  web::Result<JoinableThread, OsError> spawn_joinable(const ThreadOptions& options,
                                                      std::function<void()> body) override {
    record_->threads.push_back(options);
    if (spawn_errno) return web::fail(os_error_from_errno(*spawn_errno));
    return PlatformOsServices::spawn_joinable(options, std::move(body));
  }
  web::Result<void, OsError> open_with_default_handler(const std::string&) override {
    return web::Result<void, OsError>::ok();
  }

 private:
  std::shared_ptr<FakeRecord> record_;
};

// The platform's threads and random bytes as they are, opening addresses faked: for the tests of
// the platform services themselves.
class PlatformOnlyOsServices : public FakeOsServices {
 public:
  PlatformOnlyOsServices() : FakeOsServices(std::make_shared<FakeRecord>()) {}
};

class FakeWebViewHandle : public WebViewHandle {
 public:
  explicit FakeWebViewHandle(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  void evaluate_script(std::string, std::string) override {}
  void request_focus() override {}
  uint64_t document_serial() const override { return 0; }  // the fake never loads a document

 private:
  std::string label_;
};

class FakeBackend : public Backend {
 public:
  std::shared_ptr<FakeRecord> record = std::make_shared<FakeRecord>();
  FakeOsServices fake_os{record};
  std::optional<ShellError> start_error;   // set: start() fails with it
  std::optional<ShellError> window_error;  // set: create_window() fails with it
  int ready_reports_to_send = 1;

  OsServices& os() override { return fake_os; }
  // Not owning: the fake's services are a member, and the tests that use this backend join or
  // outlive every thread they start.
  std::shared_ptr<OsServices> shared_os() override {
    return std::shared_ptr<OsServices>(std::shared_ptr<void>(), &fake_os);
  }

  web::Result<void, ShellError> start(const context::Context&) override {
    if (start_error) return web::fail(*start_error);
    return web::Result<void, ShellError>::ok();
  }

  // Reports ready, then behaves as if the user closed every window: the loop ends with 0.
  int run(std::function<void()> on_ready) override {
    for (int i = 0; i < ready_reports_to_send; ++i) {
      ++record->ready_reports;
      on_ready();
    }
    return 0;
  }

  void register_custom_scheme(std::string scheme, CustomSchemeHandler handler) override {
    record->schemes.emplace_back(std::move(scheme), std::move(handler));
  }
  std::string custom_scheme_address(std::string_view scheme) const override {
    return std::string(scheme) + "://localhost";
  }

  web::Result<std::shared_ptr<WebViewHandle>, ShellError> create_window(
      WindowOptions options) override {
    if (window_error) return web::fail(*window_error);
    record->windows.push_back(options);
    return std::shared_ptr<WebViewHandle>(std::make_shared<FakeWebViewHandle>(options.label));
  }
};

}  // namespace vc::shell::testing
