// JSON reading for everything the page sends: parsing with readable, positioned errors, and a
// typed reader for argument values whose errors name what was found and what was expected.
//
// Built on nlohmann/json, with RapidJSON's faster reader in front of it (see parse_json_in_order).
// Two things nlohmann/json lacks are added here:
// - a repeated object member is an error ("duplicate field `cmd`"), not a silent overwrite; the
//   parse runs through nlohmann's SAX interface with our own document builder to catch it;
// - every parse error ends " at line {line} column {column}", counted in the input text.
// nlohmann throws; this module catches its exceptions and returns Result, so nothing above it
// needs a try block.
//
// Positions: lines and columns are 1-based. Columns count Unicode code points (UTF-8 sequences)
// from the start of the line, not bytes, so they agree with what a person or a script sees. A
// position names the last character the parser read when it noticed the problem (for an
// unexpected end of input: one past the last character).
//
// Nesting deeper than kMaxJsonDepth arrays and objects is refused, so that later recursive
// walks over a document (serialising, comparing) cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/web/result.h"

namespace vc::web {

using Json = nlohmann::json;

inline constexpr size_t kMaxJsonDepth = 128;

struct TextPosition {
  size_t line = 1;
  size_t column = 1;
  bool operator==(const TextPosition&) const = default;
};

// The position of the character at byte offset in text (offset == text.size() is one past the
// end). A UTF-8 continuation byte belongs to the character before it on its line.
TextPosition text_position(std::string_view text, size_t offset);

enum class JsonErrorKind {
  kSyntax,          // the text is not JSON (the description is the parser's)
  kTooDeep,         // arrays and objects nested deeper than kMaxJsonDepth
  kDuplicateField,  // an object names the same member twice: "duplicate field `cmd`"
  kMissingField,    // a required member is absent: "missing field `cmd`"
  kInvalidType,     // a value of the wrong JSON type: "invalid type: null, expected u32"
  kInvalidValue,    // the right type but out of range: "invalid value: integer `-1`, expected u16"
};

// One error kind and its description; position is set for errors found in a text (and may be set
// by a caller that knows where a typed-reader error lies, see JsonDocument).
struct JsonError {
  JsonErrorKind kind;
  std::string description;  // e.g. "missing field `cmd`"; valid UTF-8
  std::optional<TextPosition> position;
};

// The error's text: the description, then " at line {line} column {column}" when it has a
// position. Dispatch uses errors without position ("invalid type: string \"x\", expected u32").
std::string json_error_text(const JsonError& error);

// A parsed document with the positions a caller needs to place errors it finds later.
struct JsonDocument {
  Json value;
  // Where the top-level value ends (its last character; for a number, the character after it).
  TextPosition end;
  // For a top-level object: where each member's value ends, in text order.
  std::vector<std::pair<std::string, TextPosition>> member_ends;

  // Where the value of the top-level member name ends, or the end of the document when there is
  // no such member: where a reader going through the text would notice a fault in that member's
  // value, or that the member is missing.
  TextPosition position_of_member(std::string_view name) const;
};

// Parses text as one JSON value (RFC 8259; surrounding white space allowed, nothing after it).
// Errors: kSyntax, kTooDeep, kDuplicateField, each with its position. Strings must be valid
// UTF-8 and "\u" escapes must pair their surrogates (run replace_lone_surrogate_escapes from
// usv_string.h first to accept what a browser's JSON.stringify can produce). Thread-safe.
Result<JsonDocument, JsonError> parse_json_document(std::string_view text);

// A parsed value and, when it is an object, its member names in the order the text gives them.
struct OrderedJson {
  Json value;
  std::vector<std::string> member_order;
};

// parse_json_document without positions on success, and faster (about twice as fast on a call
// message; bench/json_parse_bench): the same values and the same errors, with their positions.
// A caller that finds a fault in the value afterwards asks parse_json_document for the position
// to report.
Result<OrderedJson, JsonError> parse_json_in_order(std::string_view text);
// The same, keeping only the value.
Result<Json, JsonError> parse_json(std::string_view text);

// How argument errors name a value they found: `string "x"`, "integer `5`", "floating point
// `1.5`", "boolean `true`", "null", "map", "sequence".
std::string describe_json_value(const Json& value);

// Errors in the typed reader's words, for callers that check shapes of their own
// (expected is e.g. "u32", "a string", "struct OauthConfig", "a tuple of size 3").
JsonError invalid_type(const Json& found, std::string_view expected);
JsonError invalid_value(const Json& found, std::string_view expected);
JsonError missing_field(std::string_view name);
JsonError duplicate_field(std::string_view name);

// Typed reads of one value. Integers must be whole JSON numbers in range ("1.0" is a floating
// point number and refused, as is "1e2"); strings and booleans must be exactly that type.
Result<uint16_t, JsonError> read_u16(const Json& value);
Result<uint32_t, JsonError> read_u32(const Json& value);
Result<uint64_t, JsonError> read_u64(const Json& value);
Result<std::string, JsonError> read_string(const Json& value);
Result<bool, JsonError> read_bool(const Json& value);

// The member name of object, or nullptr when it is absent or object is not an object. The
// pointer lives as long as object is not modified.
const Json* find_member(const Json& object, std::string_view name);

// The member name of object; kMissingField when absent, kInvalidType ("expected a map") when
// object is not an object.
Result<const Json*, JsonError> require_member(const Json& object, std::string_view name);

// An optional value: absent (nullptr) or null gives std::nullopt; anything else goes through
// read, whose error is returned unchanged. Usage: read_optional(find_member(args, "with"),
// read_string).
template <class Read>
auto read_optional(const Json* value, Read read)
    -> Result<std::optional<typename std::decay_t<decltype(read(*value).value())>>, JsonError> {
  using T = typename std::decay_t<decltype(read(*value).value())>;
  if (value == nullptr || value->is_null()) return std::optional<T>();
  auto result = read(*value);
  if (!result) return fail(std::move(result).error());
  return std::optional<T>(std::move(result).value());
}

}  // namespace vc::web
