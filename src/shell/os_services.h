// The operating-system services the shell and its facilities need, behind one seam so that each
// platform provides its own: threads with a chosen stack size, secure random bytes, opening an
// address with the desktop's default handler, the OS error text, and the fatal-error exit.
//
// On Linux the POSIX parts live in posix_os_services.cpp and opening an address in the GTK
// backend (GIO). A Windows backend provides the same with CreateThread, BCryptGenRandom and
// ShellExecuteExW. The missing-web-view-runtime dialog also belongs to the Windows side of this
// seam; on Linux the web engine is a library the program links, so it has no counterpart.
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
  int code = 0;         // errno on Linux, GetLastError() on Windows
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
  // Success means the handler was launched, not that it did its job. On Linux (GIO's
  // g_app_info_launch_default_for_uri) the handler process is started and not waited for, so a
  // handler that exits non-zero, or whose program cannot even be executed, still counts as
  // opened. A failure is reported in errno form wherever GLib derives GIO's error from one errno
  // value (see src/shell/gtk/gio_error.h): the errno's number and the system's message for it:
  //   no handler registered for the scheme, or the handler's program missing from disk:
  //       G_IO_ERROR_NOT_SUPPORTED -> "Operation not supported (os error 95)" (EOPNOTSUPP)
  //   a file address that does not exist: G_IO_ERROR_NOT_FOUND -> "... (os error 2)" (ENOENT)
  //   a spawn failure G_SPAWN_ERROR_X -> the errno X of execv() it is named after
  // Any other error (G_IO_ERROR_FAILED, D-Bus errors) keeps GIO's own message, with the number 0,
  // which no errno uses. On Windows: ShellExecuteExW's GetLastError() and its system message.
  virtual web::Result<void, OsError> open_with_default_handler(const std::string& address) = 0;
};

// The POSIX threads and random generator; the platform backend adds the desktop part.
class PosixOsServices : public OsServices {
 public:
  web::Result<void, OsError> spawn_detached(const ThreadOptions& options,
                                            std::function<void()> body) override;
  web::Result<JoinableThread, OsError> spawn_joinable(const ThreadOptions& options,
                                                      std::function<void()> body) override;
  web::Result<void, OsError> fill_secure_random(std::span<std::byte> out) override;
};

// The OsError for an errno value, with the system's message for it. Thread-safe.
OsError os_error_from_errno(int code);

}  // namespace vc::shell
