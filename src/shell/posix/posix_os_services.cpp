// The layer's OS services on POSIX: pthreads with an exact stack size, getrandom, strerror_r.
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/shell/os_services.h"

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

// Linux limits thread names to 15 bytes plus the terminating zero.
constexpr size_t kMaxThreadNameLength = 15;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* run_thread(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  if (!start->name.empty()) {
    pthread_setname_np(pthread_self(), start->name.substr(0, kMaxThreadNameLength).c_str());
  }
  start->body();
  return nullptr;
}

Result<pthread_t, OsError> start_thread(const ThreadOptions& options, std::function<void()> body,
                                        bool detached) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return fail(os_error_from_errno(error));
  int error = pthread_attr_setstacksize(&attributes, options.stack_size);
  if (error == 0 && detached) {
    error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  }
  pthread_t thread{};
  if (error == 0) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{options.name, std::move(body)});
    error = pthread_create(&thread, &attributes, run_thread, start.get());
    if (error == 0) start.release();  // the new thread owns it now
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(os_error_from_errno(error));
  return thread;
}

}  // namespace

OsError os_error_from_errno(int code) {
  char buffer[256];
  // NOTE: the GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return OsError{code, message};
}

void fatal(std::string_view message) {
  // One write, so messages from two threads do not interleave.
  std::string line(message);
  line += '\n';
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

Result<void, OsError> PlatformOsServices::spawn_detached(const ThreadOptions& options,
                                                      std::function<void()> body) {
  auto thread = start_thread(options, std::move(body), /*detached=*/true);
  if (!thread) return fail(thread.error());
  return Result<void, OsError>::ok();
}

Result<JoinableThread, OsError> PlatformOsServices::spawn_joinable(const ThreadOptions& options,
                                                                std::function<void()> body) {
  auto thread = start_thread(options, std::move(body), /*detached=*/false);
  if (!thread) return fail(thread.error());
  return JoinableThread([id = *thread] { pthread_join(id, nullptr); });
}

Result<void, OsError> PlatformOsServices::fill_secure_random(std::span<std::byte> out) {
  // getrandom() may return fewer bytes than asked (above 256 bytes) or be interrupted by a
  // signal; loop until the span is full.
  size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_from_errno(errno));
    }
    filled += static_cast<size_t>(got);
  }
  return Result<void, OsError>::ok();
}

}  // namespace vc::shell
