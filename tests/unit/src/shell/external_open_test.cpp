#include "src/shell/external_open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/web/url.h"

namespace vc::shell {
namespace {

// Real detached threads; records each thread's options, the thread each open ran on, and the
// address it was given.
class RecordingOs : public shell::PlatformOsServices {
 public:
  std::optional<int> spawn_errno;

  web::Result<void, shell::OsError> spawn_detached(const shell::ThreadOptions& options,
                                                   std::function<void()> body) override {
    {
      std::lock_guard lock(mutex_);
      threads_.push_back(options);
    }
    if (spawn_errno) return web::fail(shell::os_error_from_errno(*spawn_errno));
    return PlatformOsServices::spawn_detached(options, std::move(body));
  }

  web::Result<void, shell::OsError> open_with_default_handler(const std::string& address) override {
    std::unique_lock lock(mutex_);
    opened_.push_back({address, std::this_thread::get_id()});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    // The outcome is dropped by the caller whatever it is.
    return web::fail(shell::OsError{95, "Operation not supported"});
  }

  // Waits until count opens have been seen (or a second has passed); returns them.
  std::vector<std::pair<std::string, std::thread::id>> wait_opens(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(1), [&] { return opened_.size() >= count; });
    return opened_;
  }

  // While held, every open waits (after it has been recorded) until release().
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

  std::vector<shell::ThreadOptions> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::vector<shell::ThreadOptions> threads_;
  std::vector<std::pair<std::string, std::thread::id>> opened_;
};

web::Url url(const char* text) { return web::parse_url(text).value(); }

TEST(ExternalOpenTest, EachWebAddressGetsItsOwnUnnamedTwoMebibyteThread) {
  auto os = std::make_shared<RecordingOs>();
  // Written with capitals and a default port: the serialised form is what leaves.
  open_externally(os, url("HTTPS://WWW.Vellumcove.com:443/pricing?a=b#c"));
  open_externally(os, url("http://www.elsewhere.test/x"));
  open_externally(os, url("http://www.elsewhere.test/x"));  // repeated, not merged

  auto opened = os->wait_opens(3);
  ASSERT_EQ(opened.size(), 3u);
  std::vector<std::string> addresses;
  for (const auto& [address, thread] : opened) {
    addresses.push_back(address);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  std::sort(addresses.begin(), addresses.end());  // the threads may finish in any order
  EXPECT_EQ(addresses, (std::vector<std::string>{"http://www.elsewhere.test/x",
                                                 "http://www.elsewhere.test/x",
                                                 "https://www.vellumcove.com/pricing?a=b#c"}));
  auto threads = os->threads();
  ASSERT_EQ(threads.size(), 3u);
  for (const auto& options : threads) {
    EXPECT_EQ(options.name, "");
    EXPECT_EQ(options.stack_size, 2u * 1024 * 1024);
  }
}

// The thread shares the OS services: whoever started it (the application, when the window has
// just closed) may let go of them while the open still runs.
TEST(ExternalOpenTest, TheThreadKeepsTheOsServicesAlive) {
  auto os = std::make_shared<RecordingOs>();
  os->hold();
  const std::weak_ptr<RecordingOs> weak = os;
  open_externally(os, url("https://www.vellumcove.com/pricing"));
  ASSERT_EQ(os->wait_opens(1).size(), 1u);  // the open is running, and held
  RecordingOs* running = os.get();
  os.reset();
  ASSERT_FALSE(weak.expired()) << "the open's thread does not own the OS services";
  running->release();
  // Once the open has returned, the thread lets go of them; nobody else holds them.
  for (int i = 0; i < 1000 && !weak.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(weak.expired());
}

TEST(ExternalOpenTest, OtherSchemesStartNothing) {
  auto os = std::make_shared<RecordingOs>();
  for (const char* text : {"mailto:a@b.c", "tel:+15550100", "about:blank", "file:///etc/hostname",
                           "data:text/plain,x", "ftp://www.vellumcove.com/"}) {
    open_externally(os, url(text));
  }
  EXPECT_TRUE(os->threads().empty());
  EXPECT_TRUE(os->wait_opens(0).empty());
}

TEST(ExternalOpenDeathTest, ThreadThatCannotStartIsFatal) {
  EXPECT_DEATH(
      {
        auto os = std::make_shared<RecordingOs>();
        os->spawn_errno = EAGAIN;
        open_externally(os, url("https://www.vellumcove.com/pricing"));
      },
      "^failed to spawn thread\n$");
}

}  // namespace
}  // namespace vc::shell
