// The user's default handler for http, https, mailto and tel in the test Wine prefix
// (tools/test --windows registers it): appends its first argument, the address the shell handed
// to ShellExecuteExW, as one UTF-8 line to the file named by VC_SHELL_EXECUTE_RECORD.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t path[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"VC_SHELL_EXECUTE_RECORD", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;  // nobody is recording
  std::wstring address = argc > 1 ? argv[1] : L"";
  int size = WideCharToMultiByte(CP_UTF8, 0, address.data(), static_cast<int>(address.size()),
                                 nullptr, 0, nullptr, nullptr);
  std::string line(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, address.data(), static_cast<int>(address.size()), line.data(),
                      size, nullptr, nullptr);
  line += '\n';
  // One append per call; the tests wait for each line before the next open.
  FILE* file = _wfopen(path, L"ab");
  if (!file) return 1;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
  return 0;
}
