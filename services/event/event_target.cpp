/*
 * Checks event names one Unicode character at a time and converts listener targets between JSON
 * and EventTarget. Reader and writer share one table of kind names and one rule for which kinds
 * carry a label, so both spell a target the same way.
 */
#include "services/event/event_target.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <utility>

#include "src/shell/bridge_names.h"

namespace vc::services::event {
namespace {

using Kind = EventTarget::Kind;

// A kind without a row here is refused by the reader and written without "kind". The reader's
// error text repeats these names by hand, so change both together.
constexpr std::array<std::pair<std::string_view, Kind>, 6> kKinds = {{
    {"Any", Kind::kAny},
    {"AnyLabel", Kind::kAnyLabel},
    {"App", Kind::kApp},
    {"Window", Kind::kWindow},
    {"Webview", Kind::kWebview},
    {"WebviewWindow", Kind::kWebviewWindow},
}};

bool has_label(Kind kind) { return kind != Kind::kAny && kind != Kind::kApp; }

// Works on whole code points, not bytes: "é" and "²" pass, a space or a dot does not.
bool is_name_character(UChar32 c) {
  if (c == '-' || c == '/' || c == ':' || c == '_') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t length = static_cast<int32_t>(name.size());
  // U8_NEXT itself moves i past each character, so the loop has no step: "é1" takes i from 0 to 2
  // to 3.
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !is_name_character(c)) return false;  // c < 0: not UTF-8
  }
  return true;
}

web::Result<EventTarget, web::JsonError> read_event_target(const web::Json& value) {
  if (!value.is_object()) return web::fail(web::invalid_type(value, "internally tagged enum EventTarget"));
  auto kind_value = web::require_member(value, "kind");
  if (!kind_value) return web::fail(std::move(kind_value).error());
  auto kind_text = web::read_string(**kind_value);
  if (!kind_text) return web::fail(std::move(kind_text).error());
  for (const auto& [name, kind] : kKinds) {
    if (name != *kind_text) continue;
    EventTarget target{kind, {}};
    // Any and App return before "label" is looked up, so a label sent with them is ignored,
    // whatever its type.
    if (!has_label(kind)) return target;
    auto label_value = web::require_member(value, "label");
    if (!label_value) return web::fail(std::move(label_value).error());
    auto label = web::read_string(**label_value);
    if (!label) return web::fail(std::move(label).error());
    target.label = std::move(label).value();
    return target;
  }
  return web::fail(web::JsonError{
      web::JsonErrorKind::kInvalidValue,
      "unknown variant `" + *kind_text +
          "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`",
      std::nullopt});
}

web::Json event_target_json(const EventTarget& target) {
  web::Json json = web::Json::object();
  for (const auto& [name, kind] : kKinds) {
    if (kind == target.kind) json["kind"] = std::string(name);
  }
  // Written even when empty, since the reader fails a labelled kind that lacks the member.
  if (has_label(target.kind)) json["label"] = target.label;
  return json;
}

std::string window_event_name(std::string_view suffix) {
  return shell::bridge_names().window_event_prefix + std::string(suffix);
}

}  // namespace vc::services::event
