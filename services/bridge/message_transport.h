// The message transport, native side: the JSON text a page posts through the web view's `ipc`
// object (used once the request transport has failed), and the scripts that carry answers back.
//
// The text is an object with "cmd" (string), "callback" and "error" (u32), "payload" (any JSON)
// and the invoke-key field (string), all required, and "options" (absent, null or an object with
// optional "headers", an object of string values, and "customProtocolIpcBlocked", a boolean).
// Other members are ignored; a member given twice is an error. Errors read like the JSON reader's
// and end " at line {line} column {column}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/bridge/channels.h"
#include "src/shell/ipc.h"
#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services::bridge {

struct HostMessage {
  std::string command;
  uint32_t callback = 0;
  uint32_t error = 0;
  web::Json payload;
  shell::HeaderList headers;  // options.headers, in text order
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// Parses a host message. Errors carry a position (json_error_text gives the page's text). Pure;
// any thread.
web::Result<HostMessage, web::JsonError> parse_host_message(std::string_view text);

// The call request for message, sent by the document at sender_address in the web view labelled
// label; nullopt when sender_address is not an absolute URL (the message is then dropped).
std::optional<shell::CallRequest> call_request_from_message(HostMessage message,
                                                            std::string_view sender_address,
                                                            std::string_view label);

// "console.error(<text as a JSON string>)": how the page learns that its message did not parse.
std::string console_error_script(std::string_view text);

// JSON text longer than this that starts with "{" or "[" is answered as JSON.parse('...'), which
// engines parse faster than the same value written as a literal.
inline constexpr size_t kJsonParseFormThreshold = 10240;
// ... unless the escaped text would reach this length (the engine's string length limit).
inline constexpr size_t kMaxEscapedLength = 1073741822;

// text as the body of a single-quoted JavaScript string literal (without the quotes): "\" and
// "'" escaped, line terminators (LF, CR, U+2028, U+2029) and other control characters as
// escapes, and "</" written "<\/" so that the text can never close a script element. Pure.
std::string escape_single_quoted(std::string_view text);

// What the answer script needs to know about the call it answers.
struct AnswerTarget {
  std::string command;
  uint32_t callback = 0;
  uint32_t error = 0;
  bool custom_protocol_ipc_blocked = false;
};

// The script that delivers answer to the page: runCallback with the error id and the failure's
// value, or with the callback id and the JSON value or a JSON array of the bytes. When the page
// did not say the custom protocol was blocked (and the command is not the channel fetch), an
// object or array success and every raw success go through a channel bound to the callback id.
// Any thread.
std::string answer_script(const AnswerTarget& target, const shell::Answer& answer,
                          ChannelStore& store);

// The reply that carries answer to the page without a script: the JSON text "[{id}, {value}]",
// whose id the page runs with value (runCallback), the ids and values being those of
// answer_script. nullopt for an answer that goes through a channel: that one still needs
// answer_script. Pure; any thread.
std::optional<std::string> answer_reply(const AnswerTarget& target, const shell::Answer& answer);

}  // namespace vc::services::bridge
