// The operating-system services the shell and its facilities need, behind one seam so that each
// platform provides its own: threads with a chosen stack size, secure random bytes, opening an
// address with the desktop's default handler, the OS error text, and the fatal-error exit.
//
// Threads, random bytes, error texts and the fatal exit are the layer's own, one folder per
// platform (posix/: pthreads and getrandom; win32/: _beginthreadex and BCryptGenRandom), chosen by
// CMake; opening an address belongs to the desktop, so each backend adds it (GIO in gtk/,
// ShellExecuteExW in win32/). The missing-web-view-runtime dialog also belongs to the Windows side
// of this seam; on Linux the web engine is a library the program links, so it has no counterpart.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "src/web/result.h"

namespace vc::shell {

// An error reported by the operating system.
struct OsError {
  int code = 0;         // errno on Linux, GetLastError() (or errno, see below) on Windows
  std::string message;  // the system's own message for the code

  // "{message} (os error {code})", the form pages and fatal messages show.
  std::string text() const;
};

// Ends the process at once and abnormally: writes message and a newline to standard error, then
// aborts. No cleanup runs. Safe to call from any thread.
[[noreturn]] void fatal(std::string_view message);

inline constexpr size_t kDefaultThreadStackSize = 2 * 1024 * 1024;

struct ThreadOptions {
  std::string name;  // shown by debuggers; may be shortened by the platform (15 bytes on Linux)
  // Size of the new thread's stack, in bytes. NOTE: glibc may give a thread the cached stack of a
  // finished one, up to four times larger; the first thread of a process gets exactly this size.
  // Windows reserves this size (rounded up to its 64 KiB allocation granularity).
  size_t stack_size = kDefaultThreadStackSize;
};

// A thread that someone waits for. join() blocks until the thread's body has returned; the
// destructor joins if nobody has.
class JoinableThread {
 public:
  explicit JoinableThread(std::function<void()> join) : join_(std::move(join)) {}
  JoinableThread(JoinableThread&&) = default;
  JoinableThread& operator=(JoinableThread&&) = delete;
  ~JoinableThread() { join(); }

  void join() {
    if (join_) std::exchange(join_, nullptr)();
  }

 private:
  std::function<void()> join_;
};

class OsServices {
 public:
  virtual ~OsServices() = default;

  // Starts body on a new thread that nobody waits for. Any thread may call.
  virtual web::Result<void, OsError> spawn_detached(const ThreadOptions& options,
                                                    std::function<void()> body) = 0;
  // Starts body on a new thread; the returned handle waits for it. Any thread may call.
  virtual web::Result<JoinableThread, OsError> spawn_joinable(const ThreadOptions& options,
                                                              std::function<void()> body) = 0;
  // Fills out with bytes from the system's cryptographic random generator. Any thread may call.
  virtual web::Result<void, OsError> fill_secure_random(std::span<std::byte> out) = 0;
  // Asks the desktop to open address with its default handler and waits for the answer, so
  // callers run it on a thread of their own, never the UI thread. The address is handed on as
  // given (the external open passes a serialised URL, the opener command the page's text). The
  // one open operation of the shell: the external open and "plugin:opener|open_url" both use it.
  //
  // Success means the handler was launched, not that it did its job. A failure carries the
  // system's own error number and message; each backend documents how it maps its desktop's
  // errors (GIO's in src/shell/gtk/gio_error.h, ShellExecuteExW's GetLastError() in win32/).
  virtual web::Result<void, OsError> open_with_default_handler(const std::string& address) = 0;
};

// The threads, random generator and error texts of the platform the program is built for
// (posix/ or win32/); the backend derives from it and adds the desktop's open. Tests derive
// recording fakes from it as well, with real threads and random bytes.
class PlatformOsServices : public OsServices {
 public:
  web::Result<void, OsError> spawn_detached(const ThreadOptions& options,
                                            std::function<void()> body) override;
  web::Result<JoinableThread, OsError> spawn_joinable(const ThreadOptions& options,
                                                      std::function<void()> body) override;
  web::Result<void, OsError> fill_secure_random(std::span<std::byte> out) override;
};

// The OsError for a C library errno value, with the C library's message for it. Thread-safe.
OsError os_error_from_errno(int code);

}  // namespace vc::shell
