// The line protocol between the navigation gate's two ends: the extension in each web process asks
// about a top-level request before it leaves, and the UI process answers with one byte. Plain C++,
// so both ends (and the unit tests) share it without linking each other.
//
//   question  "<page id> <address>\n"   page id in decimal, the address as the engine serialised
//                                       it (never holds a space or a line break)
//   answer    one byte: kAllowByte or kRefuseByte
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/shell/shell_names.h"

namespace vc::shell::gtk::web_process {

inline constexpr char kAllowByte = 'a';
inline constexpr char kRefuseByte = 'r';

// The socket's folder in the user's runtime folder is named this prefix followed by random hex
// digits; the socket is the file kSocketFileName in it.
inline constexpr std::string_view kSocketNamePrefix = kGateSocketPrefixName.view();
inline constexpr const char* kSocketFileName = "gate";

// The first request of a refused navigation is sent here instead of its own address; the UI
// process serves the scheme and fails every request for it as cancelled.
inline constexpr const char* kRefusedScheme = kRefusedSchemeName.c_str();
inline constexpr const char* kRefusedAddress = kRefusedAddressName.c_str();

// The user message the UI process sends a page while it decides a navigation to the address in
// the message's string parameter; the reply, of the same name, holds a boolean: true when no
// document of the page says the navigation is one of its frames', so it is the top level's.
inline constexpr const char* kWhichFrameMessage = kWhichFrameMessageName.c_str();

struct GateQuestion {
  uint64_t page_id = 0;
  std::string_view address;  // borrowed from the line that was parsed
};

// The question line, with its terminating line feed. Any thread may call.
inline std::string format_question(uint64_t page_id, std::string_view address) {
  std::string line = std::to_string(page_id);
  line += ' ';
  line += address;
  line += '\n';
  return line;
}

// Parses a question line without its line feed. Returns nothing unless the line is a decimal page
// id, one space and a non-empty address without spaces or control characters; the address view
// borrows from `line`.
inline std::optional<GateQuestion> parse_question(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  GateQuestion question;
  const char* first = line.data();
  const char* last = line.data() + space;
  auto [end, error] = std::from_chars(first, last, question.page_id);
  if (error != std::errc() || end != last) return std::nullopt;
  question.address = line.substr(space + 1);
  if (question.address.empty()) return std::nullopt;
  for (char c : question.address) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return std::nullopt;
  }
  return question;
}

}  // namespace vc::shell::gtk::web_process
