// The layer's OS services on Windows: threads through the C runtime's _beginthreadex with a
// reserved stack of the asked size, the system's preferred random generator (BCryptGenRandom),
// and error texts from FormatMessageW.
#include <windows.h>
// windows.h first: the headers below need its types.
#include <bcrypt.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "src/shell/os_services.h"
#include "src/shell/win32/wide_text.h"
#include "src/shell/win32/win32_error.h"

namespace vc::shell {
namespace {

using web::fail;
using web::Result;

struct ThreadStart {
  std::wstring name;
  std::function<void()> body;
};

// SetThreadDescription exists from Windows 10 1607 on; older systems simply show no name.
void name_current_thread(const std::wstring& name) {
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetThreadDescriptionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                             "SetThreadDescription")));
  if (set_description && !name.empty()) set_description(GetCurrentThread(), name.c_str());
}

unsigned __stdcall run_thread(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  name_current_thread(start->name);
  start->body();
  return 0;
}

// The thread's handle, which the caller closes. STACK_SIZE_PARAM_IS_A_RESERVATION: the size is
// the stack's reserved (maximum) size, as on POSIX, not the part committed at once.
Result<HANDLE, OsError> start_thread(const ThreadOptions& options, std::function<void()> body) {
  if (options.stack_size > std::numeric_limits<unsigned>::max()) {
    return fail(os_error_from_win32(ERROR_INVALID_PARAMETER));
  }
  auto start = std::make_unique<ThreadStart>(ThreadStart{utf8_to_wide(options.name), std::move(body)});
  SetLastError(ERROR_SUCCESS);
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(options.stack_size), run_thread,
                                    start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    // The runtime keeps CreateThread's error in GetLastError(); its own argument checks only set
    // errno, which then stands in with the C library's message.
    DWORD code = GetLastError();
    if (code != ERROR_SUCCESS) return fail(os_error_from_win32(code));
    return fail(os_error_from_errno(errno));
  }
  start.release();  // the new thread owns it now
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

OsError os_error_from_errno(int code) {
  // NOTE: the Windows C runtime keeps strerror's buffer per thread, so this is thread-safe.
  return OsError{code, std::strerror(code)};
}

void fatal(std::string_view message) {
  // One write, so messages from two threads do not interleave. TerminateProcess rather than
  // abort(): the C runtime's abort may show a message box, and a GUI program has nobody to
  // close it. Exit code 3 is what abort() itself gives on Windows.
  std::string line(message);
  line += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);  // TerminateProcess does not return for the calling process
}

Result<void, OsError> PlatformOsServices::spawn_detached(const ThreadOptions& options,
                                                         std::function<void()> body) {
  auto thread = start_thread(options, std::move(body));
  if (!thread) return fail(thread.error());
  CloseHandle(*thread);
  return Result<void, OsError>::ok();
}

Result<JoinableThread, OsError> PlatformOsServices::spawn_joinable(const ThreadOptions& options,
                                                                   std::function<void()> body) {
  auto thread = start_thread(options, std::move(body));
  if (!thread) return fail(thread.error());
  return JoinableThread([handle = *thread] {
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
  });
}

Result<void, OsError> PlatformOsServices::fill_secure_random(std::span<std::byte> out) {
  // BCryptGenRandom takes a ULONG count; larger spans go in pieces.
  size_t filled = 0;
  while (filled < out.size()) {
    ULONG piece = static_cast<ULONG>(std::min<size_t>(out.size() - filled, 1u << 30));
    NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data() + filled), piece,
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return fail(os_error_from_win32(win32_error_of_ntstatus(status)));
    filled += piece;
  }
  return Result<void, OsError>::ok();
}

}  // namespace vc::shell
