// Events: names, targets, and the JSON forms the page sends and receives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/web/json_reader.h"
#include "src/web/result.h"

namespace vc::services::event {

// True when every character of name is a Unicode letter or digit (the Alphabetic property, or a
// number of category Nd, Nl or No) or one of "-", "/", ":", "_". The empty name is valid. Such a
// name can stand inside single quotes in a script as it is: it holds no quote, backslash or line
// break.
bool is_valid_event_name(std::string_view name);

// The argument error for a name that is not valid.
inline constexpr std::string_view kInvalidEventNameText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Who a listener wants events from.
struct EventTarget {
  enum class Kind { kAny, kAnyLabel, kApp, kWindow, kWebview, kWebviewWindow };
  Kind kind = Kind::kAny;
  std::string label;  // for kAnyLabel, kWindow, kWebview and kWebviewWindow

  bool operator==(const EventTarget&) const = default;
};

// Reads a target: an object with "kind" and, for the kinds that have one, "label". Errors in the
// JSON reader's words ("unknown variant `X`, expected one of ...", "missing field `label`").
web::Result<EventTarget, web::JsonError> read_event_target(const web::Json& value);

// The target as JSON: {"kind": ...} plus "label" where it has one.
web::Json event_target_json(const EventTarget& target);

// The window event names: the bridge name's prefix ("cove://") and the suffix ("resize").
std::string window_event_name(std::string_view suffix);

}  // namespace vc::services::event
