// What the OAuth tests share: a facility wired to recorders, real loopback clients, and counts of
// the process's threads and open files for leak checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/oauth/oauth_facility.h"
#include "tests/unit/src/shell/loopback_test_client.h"
#include "tests/unit/src/shell/process_counts.h"

namespace vc::services::oauth::testing {

using test::open_file_count;
using test::settled_thread_count;
using test::thread_count;

// The real threads, except that detached listener threads are kept joinable so a test can
// wait for every listener to end (and then count threads) without guessing how long it takes.
class JoiningOsServices : public shell::PlatformOsServices {
 public:
  ~JoiningOsServices() override { join_all(); }

  web::Result<void, shell::OsError> spawn_detached(const shell::ThreadOptions& options,
                                                   std::function<void()> body) override {
    auto thread = spawn_joinable(options, [this, body = std::move(body)] {
      body();
      std::lock_guard lock(mutex_);
      ++ended_;
      changed_.notify_all();
    });
    if (!thread) return web::fail(thread.error());
    std::lock_guard lock(mutex_);
    stack_sizes_.push_back(options.stack_size);
    threads_.push_back(std::move(thread).value());
    return web::Result<void, shell::OsError>::ok();
  }
  web::Result<void, shell::OsError> open_with_default_handler(const std::string&) override {
    return web::fail(shell::OsError{ENOSYS, "not used by the listener"});
  }
  // Whether every listener started so far has ended; waits for them, but gives up after a
  // generous while so that a listener that never ends fails the test instead of hanging it.
  bool all_ended() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [this] { return ended_ == threads_.size(); });
  }
  // Waits until every listener started so far has ended.
  void join_all() {
    std::vector<shell::JoinableThread> threads;
    {
      std::lock_guard lock(mutex_);
      threads = std::move(threads_);
      threads_.clear();
      ended_ = 0;
    }
    for (auto& thread : threads) thread.join();
  }
  std::vector<size_t> stack_sizes() {
    std::lock_guard lock(mutex_);
    return stack_sizes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t ended_ = 0;
  std::vector<shell::JoinableThread> threads_;
  std::vector<size_t> stack_sizes_;
};

struct RaisedEvent {
  std::string name;
  web::Json payload;
  bool operator==(const RaisedEvent&) const = default;
  bool operator<(const RaisedEvent& other) const {
    return std::pair(name, payload.dump()) < std::pair(other.name, other.payload.dump());
  }
};

inline void PrintTo(const RaisedEvent& event, std::ostream* out) {
  *out << event.name << " " << event.payload.dump();
}

class EventRecorder {
 public:
  Emitter emitter() {
    return [this](std::string_view name, const web::Json& payload) {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(name), payload});
    };
  }
  std::vector<RaisedEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<RaisedEvent> events_;
};

// Calls a command of facility with a JSON body (or bytes) and returns its one answer.
inline shell::Answer call(shell::Facility& facility, const std::string& command,
                          shell::CallBody body) {
  std::optional<shell::Answer> answer;
  int answers = 0;
  shell::Invocation invocation;
  invocation.command = command;
  invocation.request.command = "plugin:oauth|" + command;
  invocation.request.body = std::move(body);
  invocation.respond = [&](shell::Answer given) {
    ++answers;
    answer = std::move(given);
  };
  facility.run_command(std::move(invocation));
  EXPECT_EQ(answers, 1) << command;  // synchronous: answered once, before returning
  return answer.value_or(shell::Answer::error("no answer"));
}

inline shell::CallBody json_body(const std::string& text) { return web::parse_json(text).value(); }

// A connected loopback client. Reads give up after a generous limit so that a broken listener
// fails the test instead of hanging it.
class Client {
 public:
  explicit Client(uint16_t port, std::string_view host = "127.0.0.1")
      : socket_(test::LoopbackTestSocket::connect(host, port)) {}

  bool connected() const { return socket_.valid(); }
  void send(std::string_view data) { socket_.send(data); }
  // Everything the listener writes until it closes the connection ("" for no answer; a reset
  // counts as the end). A listener that neither answers nor closes within the read limit gets
  // kNoEnd appended, which no expectation contains.
  static constexpr std::string_view kNoEnd = "[connection neither answered nor closed]";
  std::string read_all() {
    std::string received;
    char chunk[4096];
    for (;;) {
      const std::optional<size_t> got = socket_.receive(chunk);
      if (!got && socket_.timed_out()) return received += kNoEnd;
      if (!got || *got == 0) return received;
      received.append(chunk, *got);
    }
  }
  void shutdown_send() { socket_.shutdown_send(); }
  // Closes with a reset instead of an orderly end.
  void reset() { socket_.reset(); }
  void close() { socket_.close(); }

 private:
  test::LoopbackTestSocket socket_;
};

// Sends request on a new connection and returns the whole answer.
inline std::string send_request(uint16_t port, std::string_view request) {
  Client client(port);
  client.send(request);
  return client.read_all();
}

// A facility with real sockets and threads, and what it raised.
struct Harness {
  JoiningOsServices os;
  EventRecorder recorder;
  OauthFacility facility{os, recorder.emitter()};
  std::vector<uint16_t> ports;  // every listener started, in order

  // Starts a listener with config (JSON text, "" for none) and returns its port.
  uint16_t start(const std::string& config = "") {
    const shell::Answer answer =
        call(facility, "start", json_body(config.empty() ? "{}" : R"({"config":)" + config + "}"));
    EXPECT_EQ(answer.kind(), shell::Answer::Kind::kJson) << answer.json_text();
    const auto port = static_cast<uint16_t>(std::stoul(answer.json_text()));
    ports.push_back(port);
    return port;
  }
  shell::Answer cancel(uint16_t port) {
    return call(facility, "cancel", json_body(R"({"port":)" + std::to_string(port) + "}"));
  }
};

}  // namespace vc::services::oauth::testing
