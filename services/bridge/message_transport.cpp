#include "services/bridge/message_transport.h"

#include <array>
#include <utility>

#include "src/shell/bridge_names.h"
#include "src/web/json_string_literal.h"
#include "src/web/media_type.h"
#include "src/web/usv_string.h"

namespace vc::services::bridge {
namespace {

using web::Json;
using web::JsonError;

// A field value that HTTP can carry: no CR, LF, NUL or other control character but tab.
bool is_header_value(std::string_view value) {
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u == 0x7F)) return false;
  }
  return true;
}

bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!web::is_token_char(c)) return false;
  }
  return true;
}

JsonError custom_error(std::string description) {
  return JsonError{web::JsonErrorKind::kInvalidValue, std::move(description), std::nullopt};
}

web::Result<shell::HeaderList, JsonError> read_headers(const Json& value) {
  if (value.is_null()) return shell::HeaderList{};
  if (!value.is_object()) return web::fail(web::invalid_type(value, "a map"));
  shell::HeaderList headers;
  for (const auto& [name, entry] : value.items()) {
    if (!entry.is_string()) {
      return web::fail(custom_error("invalid header `" + name + "` `" + entry.dump() + "`"));
    }
    const std::string& text = entry.get_ref<const std::string&>();
    if (!is_header_name(name) || !is_header_value(text)) {
      return web::fail(custom_error("invalid header `" + name + "` `" + text + "`"));
    }
    headers.emplace_back(name, text);
  }
  return headers;
}

web::Result<void, JsonError> read_options(const Json& value, HostMessage& message) {
  if (value.is_null()) return web::Result<void, JsonError>::ok();
  if (!value.is_object()) return web::fail(web::invalid_type(value, "struct Options"));
  if (const Json* headers = web::find_member(value, "headers")) {
    auto read = read_headers(*headers);
    if (!read) return web::fail(std::move(read).error());
    message.headers = std::move(read).value();
  }
  auto blocked = web::read_optional(web::find_member(value, "customProtocolIpcBlocked"),
                                    web::read_bool);
  if (!blocked) return web::fail(std::move(blocked).error());
  message.custom_protocol_ipc_blocked = blocked->value_or(false);
  return web::Result<void, JsonError>::ok();
}

template <class T>
web::Result<void, JsonError> assign(web::Result<T, JsonError> read, T& to) {
  if (!read) return web::fail(std::move(read).error());
  to = std::move(read).value();
  return web::Result<void, JsonError>::ok();
}

// A JSON value as a script expression: the literal, or JSON.parse('...') for large objects and
// arrays.
std::string json_expression(const std::string& json_text) {
  if (json_text.size() > kJsonParseFormThreshold &&
      (json_text.starts_with('{') || json_text.starts_with('['))) {
    std::string escaped = escape_single_quoted(json_text);
    if (escaped.size() < kMaxEscapedLength) return "JSON.parse('" + escaped + "')";
  }
  return json_text;
}

// Reads the top-level member name into message; a member the message does not have is ignored.
web::Result<void, JsonError> read_member(std::string_view name, Json& value, HostMessage& message) {
  if (name == "cmd") return assign(web::read_string(value), message.command);
  if (name == "callback") return assign(web::read_u32(value), message.callback);
  if (name == "error") return assign(web::read_u32(value), message.error);
  if (name == "payload") {
    // Taken from the document, which only tells afterwards whether the member was there.
    message.payload = std::move(value);
    return web::Result<void, JsonError>::ok();
  }
  if (name == "options") return read_options(value, message);
  if (name == shell::bridge_names().invoke_key_field) {
    return assign(web::read_string(value), message.invoke_key);
  }
  return web::Result<void, JsonError>::ok();
}

}  // namespace

web::Result<HostMessage, JsonError> parse_host_message(std::string_view text) {
  const std::string json_text = web::replace_lone_surrogate_escapes(text);
  auto parsed = web::parse_json_in_order(json_text);
  if (!parsed) return web::fail(std::move(parsed).error());
  Json& root = parsed->value;
  // The error placed where a reader going through the text notices it: at the end of the member's
  // value, or of the whole text. Faults are rare, so their positions come from a second,
  // positioned parse of the same text, which cannot fail.
  const auto placed = [&json_text](JsonError error, std::string_view member) {
    const auto document = web::parse_json_document(json_text);
    error.position = document ? document->position_of_member(member) : web::TextPosition{};
    return web::fail(std::move(error));
  };
  if (!root.is_object()) return placed(web::invalid_type(root, "struct Message"), "");

  HostMessage message;
  // Members in the order a reader meets them in the text, so the first fault named is the first
  // one in the text; the missing ones are reported afterwards, in declaration order.
  for (const std::string& name : parsed->member_order) {
    if (auto done = read_member(name, root.at(name), message); !done) {
      return placed(done.error(), name);
    }
  }
  for (std::string_view required : {std::string_view("cmd"), std::string_view("callback"),
                                     std::string_view("error"), std::string_view("payload"),
                                     std::string_view(shell::bridge_names().invoke_key_field)}) {
    if (web::find_member(root, required) == nullptr) {
      return placed(web::missing_field(required), required);
    }
  }
  return message;
}

std::optional<shell::CallRequest> call_request_from_message(HostMessage message,
                                                            std::string_view sender_address,
                                                            std::string_view label) {
  auto origin = web::parse_url(sender_address);
  if (!origin) return std::nullopt;
  shell::CallRequest call;
  call.command = std::move(message.command);
  call.callback = message.callback;
  call.error = message.error;
  call.origin = std::move(origin).value();
  call.body = std::move(message.payload);
  call.headers = std::move(message.headers);
  call.invoke_key = std::move(message.invoke_key);
  call.window_label = std::string(label);
  call.webview_label = std::string(label);
  return call;
}

std::string console_error_script(std::string_view text) {
  return "console.error(" + web::json_string_literal(text) + ")";
}

std::string escape_single_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\'': out += "\\'"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8, E2 80 A9) end a line inside older engines' string literals.
    if (u == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    if (c == '/' && i > 0 && text[i - 1] == '<') {
      out += "\\/";
      continue;
    }
    out += c;
  }
  return out;
}

namespace {

// Whether answer goes through a channel bound to the callback id rather than straight to it.
bool through_channel(const AnswerTarget& target, const shell::Answer& answer) {
  return !target.custom_protocol_ipc_blocked &&
         target.command != shell::bridge_names().channel_fetch_command &&
         (answer.kind() == shell::Answer::Kind::kBytes ||
          (answer.kind() == shell::Answer::Kind::kJson &&
           (answer.json_text().starts_with('{') || answer.json_text().starts_with('['))));
}

}  // namespace

std::optional<std::string> answer_reply(const AnswerTarget& target, const shell::Answer& answer) {
  if (through_channel(target, answer)) return std::nullopt;
  const bool failed = answer.kind() == shell::Answer::Kind::kFailure;
  const std::string value = answer.kind() == shell::Answer::Kind::kBytes
                                ? json_byte_array(answer.raw())
                                : answer.json_text();
  std::string reply;
  reply.reserve(value.size() + 16);
  reply += '[';
  reply += std::to_string(failed ? target.error : target.callback);
  reply += ',';
  reply += value;
  reply += ']';
  return reply;
}

std::string answer_script(const AnswerTarget& target, const shell::Answer& answer,
                          ChannelStore& store) {
  if (through_channel(target, answer)) return channel_item_script(target.callback, 0, answer, store);
  switch (answer.kind()) {
    case shell::Answer::Kind::kJson:
      return run_callback_script(target.callback, json_expression(answer.json_text()));
    case shell::Answer::Kind::kBytes:
      return run_callback_script(target.callback, json_byte_array(answer.raw()));
    case shell::Answer::Kind::kFailure:
      break;
  }
  return run_callback_script(target.error, json_expression(answer.json_text()));
}

}  // namespace vc::services::bridge
