// Fuzzes the message transport: parsing a host message must never crash and its errors must be
// positioned; the single-quoted escaping of any text must leave nothing that ends the literal,
// the line or a script element, and must read back to the same text; answer scripts must build
// for whatever was parsed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/bridge/message_transport.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Reads back the escapes that escape_single_quoted writes.
std::string unescape(std::string_view escaped) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    check(i + 1 < escaped.size());
    const char next = escaped[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == 'r') {
      out += '\r';
    } else if (next == 'x') {
      check(i + 2 < escaped.size());
      out += static_cast<char>(std::stoi(std::string(escaped.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (next == 'u') {
      const std::string_view code = escaped.substr(i + 1, 4);
      check(code == "2028" || code == "2029");
      out += code == "2028" ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
      i += 4;
    } else {
      out += next;  // \\ \' \/
    }
  }
  return out;
}

void check_escaping(std::string_view text) {
  const std::string escaped = vc::services::bridge::escape_single_quoted(text);
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    check(c != '\n' && c != '\r');
    if (c == '\'' || c == '/') {
      // Every quote is escaped, and no "</" is left.
      size_t backslashes = 0;
      while (backslashes < i && escaped[i - 1 - backslashes] == '\\') ++backslashes;
      if (c == '\'') check(backslashes % 2 == 1);
      if (c == '/' && backslashes == 0) check(i == 0 || escaped[i - 1] != '<');
    }
  }
  check(escaped.find("\xE2\x80\xA8") == std::string::npos);
  check(escaped.find("\xE2\x80\xA9") == std::string::npos);
  check(unescape(escaped) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_escaping(text);

  auto message = vc::services::bridge::parse_host_message(text);
  if (!message) {
    check(message.error().position.has_value());
    check(vc::web::json_error_text(message.error()).find(" at line ") != std::string::npos);
    check(vc::services::bridge::console_error_script(vc::web::json_error_text(message.error()))
              .starts_with("console.error(\""));
    return 0;
  }
  auto call = vc::services::bridge::call_request_from_message(*message,
                                                              "https://www.vellumcove.com/app",
                                                              "main");
  check(call.has_value() && call->command == message->command);
  vc::services::bridge::ChannelStore store;
  const vc::services::bridge::AnswerTarget target{message->command, message->callback,
                                                  message->error,
                                                  message->custom_protocol_ipc_blocked};
  const std::string payload = message->payload.dump(-1, ' ', false,
                                                    vc::web::Json::error_handler_t::replace);
  (void)vc::services::bridge::answer_script(target, vc::shell::Answer::json(payload), store);
  (void)vc::services::bridge::answer_script(target, vc::shell::Answer::failure(message->payload),
                                            store);
  return 0;
}
