/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first asks for the length, the second
 * fills a string of that size.
 */
#include "src/shell/win32/wide_text.h"

#include <windows.h>

namespace vc::shell {

std::wstring utf8_to_wide(std::string_view text) {
  // The system call fails on a length of 0, so empty text returns early.
  if (text.empty()) return {};
  // Flags 0: ill-formed input is replaced, not refused.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  // The input length is explicit, so no terminator is counted.
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace vc::shell
