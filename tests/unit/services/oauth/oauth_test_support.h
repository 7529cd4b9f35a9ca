// What the OAuth tests share: a facility wired to recorders, real loopback clients, and counts of
// the process's threads and open files for leak checks.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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

namespace vc::services::oauth::testing {

// Entries in a /proc/self directory: tasks are the process's threads, fd its open files.
inline size_t count_entries(const char* path) {
  size_t count = 0;
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - (std::string(path) == "/proc/self/fd" ? 1 : 0);  // the DIR's own descriptor
}
inline size_t thread_count() { return count_entries("/proc/self/task"); }
// The thread count once it has come down to expected. A joined thread can still be listed for a
// moment while the kernel finishes its exit, so this waits (for a bounded while) instead of
// reading once; a count that never comes down is returned as it is and fails the comparison.
inline size_t settled_thread_count(size_t expected) {
  size_t count = thread_count();
  for (int i = 0; i < 500 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = thread_count();
  }
  return count;
}
inline size_t open_file_count() { return count_entries("/proc/self/fd"); }

// The real POSIX threads, except that detached listener threads are kept joinable so a test can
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
  explicit Client(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval limit{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { close(); }

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      data.remove_prefix(static_cast<size_t>(sent));
    }
  }
  // Everything the listener writes until it closes the connection ("" for no answer; a reset
  // counts as the end). A listener that neither answers nor closes within the read limit gets
  // kNoEnd appended, which no expectation contains.
  static constexpr std::string_view kNoEnd = "[connection neither answered nor closed]";
  std::string read_all() {
    std::string received;
    char chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return received += kNoEnd;
      if (got <= 0) return received;
      received.append(chunk, static_cast<size_t>(got));
    }
  }
  // Closes with a reset instead of an orderly end.
  void reset() {
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close();
  }
  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
  bool connected_ = false;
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
