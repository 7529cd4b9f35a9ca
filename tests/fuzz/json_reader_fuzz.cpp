// Fuzzes the JSON reader with arbitrary text: parsing must never throw or crash, errors must
// carry a position inside the text and valid UTF-8 wording, and a parsed document must survive
// serialising and parsing again unchanged; the fast reader must give what the positioned parse
// gives. The typed readers run over whatever was parsed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/web/json_reader.h"
#include "src/web/usv_string.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void read_everything(const vc::web::Json& value) {
  (void)vc::web::describe_json_value(value);
  (void)vc::web::read_u16(value);
  (void)vc::web::read_u32(value);
  (void)vc::web::read_u64(value);
  (void)vc::web::read_string(value);
  (void)vc::web::read_bool(value);
  for (const char* name : {"cmd", "callback", "payload", "options", ""}) {
    auto member = vc::web::require_member(value, name);
    check(member.has_value() == (vc::web::find_member(value, name) != nullptr));
    if (!member) check(!vc::web::json_error_text(member.error()).empty());
    auto optional = vc::web::read_optional(vc::web::find_member(value, name), vc::web::read_u32);
    (void)optional;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';

  auto document = vc::web::parse_json_document(text);
  // The fast reader answers as the positioned parse does.
  auto in_order = vc::web::parse_json_in_order(text);
  check(in_order.has_value() == document.has_value());
  if (!document) {
    check(vc::web::json_error_text(in_order.error()) ==
          vc::web::json_error_text(document.error()));
  } else {
    check(in_order->value == document->value && in_order->value.dump() == document->value.dump());
    check(in_order->member_order.size() == document->member_ends.size());
    for (size_t i = 0; i < in_order->member_order.size(); ++i) {
      check(in_order->member_order[i] == document->member_ends[i].first);
    }
  }
  if (!document) {
    const vc::web::JsonError& error = document.error();
    check(error.position.has_value());
    check(error.position->line >= 1 && error.position->line <= lines);
    check(error.position->column >= 1 && error.position->column <= size + 1);
    check(vc::web::is_valid_utf8(error.description));
    const std::string message = vc::web::json_error_text(error);
    check(message.find(" at line ") != std::string::npos);
    (void)vc::web::Json(message).dump();  // the transports send error texts as JSON strings
    return 0;
  }

  const vc::web::Json& value = document->value;
  const std::string serialised = value.dump();
  auto again = vc::web::parse_json(serialised);
  check(again && *again == value);
  check(document->end.line <= lines);
  if (value.is_object()) {
    check(document->member_ends.size() == value.size());
    for (const auto& [name, position] : document->member_ends) {
      check(value.contains(name) && position.line <= lines);
    }
  } else {
    check(document->member_ends.empty());
  }
  read_everything(value);
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) read_everything(member);
  }
  return 0;
}
