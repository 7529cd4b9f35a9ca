#include "src/web/json_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "src/web/usv_string.h"

namespace vc::web {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// text_position for offsets that mostly grow, as a parse reads them: each call scans only from the
// offset asked for last (from the start again when it goes back).
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}

  TextPosition at(size_t offset) {
    offset = std::min(offset, text_.size());
    if (offset < offset_) *this = PositionCursor(text_);
    for (; offset_ < offset; ++offset_) {
      if (text_[offset_] == '\n') {
        ++line_;
        characters_ = 0;
      } else if (!is_continuation_byte(text_[offset_])) {
        ++characters_;
      }
    }
    // A continuation byte belongs to the character before it; one that starts a line (ill-formed
    // text) is a character of its own.
    const bool inside_character =
        offset < text_.size() && is_continuation_byte(text_[offset]) && characters_ > 0;
    return TextPosition{line_, characters_ + (inside_character ? 0 : 1)};
  }

 private:
  std::string_view text_;
  size_t offset_ = 0;
  size_t line_ = 1;
  size_t characters_ = 0;  // since the start of the line, up to offset_
};

// The value a parse is building and where its next value goes: the root, the next element of the
// innermost open array, or the member the innermost open object named last.
class ValueTree {
 public:
  explicit ValueTree(Json& root) : root_(root) {}

  // Puts value where the parse is; returns where it now lives.
  Json* place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  // Places an empty array or object, which takes the values that follow until close(). False,
  // placing nothing, when it would nest deeper than kMaxJsonDepth.
  bool open(Json&& container) {
    if (stack_.size() == kMaxJsonDepth) return false;
    stack_.push_back(place(std::move(container)));
    return true;
  }
  void close() { stack_.pop_back(); }

  // Adds the member name to the innermost object, to take the next value; its name as stored, or
  // nullptr when the object has it already.
  const std::string* name_member(std::string&& name) {
    auto& members = stack_.back()->get_ref<Json::object_t&>();
    auto [member, inserted] = members.try_emplace(std::move(name), nullptr);
    if (!inserted) return nullptr;
    member_ = &member->second;
    return &member->first;
  }

  // Open arrays and objects.
  size_t depth() const { return stack_.size(); }
  bool in_top_level_object() const { return stack_.size() == 1 && stack_.back()->is_object(); }

 private:
  Json& root_;
  // The open arrays and objects, innermost last. NOTE: the pointers stay valid: a container only
  // grows while it is innermost, and then nothing points into it.
  std::vector<Json*> stack_;
  Json* member_ = nullptr;
};

// An input iterator over the text that notes the address of every character nlohmann reads.
// nlohmann's SAX interface tells positions to parse_error() only; with this the document builder
// can place the errors it finds itself (a duplicate member, too deep a nesting).
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}
  reference operator*() const {
    *last_read_ = at_;
    return *at_;
  }
  TrackingIterator& operator++() {
    ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** last_read_;
};

// Builds the document from nlohmann's SAX events, refusing repeated members and deep nesting,
// and noting where the top-level value and each top-level member's value end.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
 public:
  DocumentBuilder(std::string_view text, const char** last_read)
      : text_(text), positions_(text), last_read_(last_read) {}

  bool null() override { return add(Json(nullptr)); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    const bool top_level = tree_.depth() == 1;
    const std::string* stored = tree_.name_member(std::move(name));
    if (stored == nullptr) {
      error_ = duplicate_field(name);  // NOTE: a refused name is not moved from
      error_->position = here();
      return false;
    }
    if (top_level) top_level_key_ = *stored;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& exception) override {
    // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1, column 2: "
    // followed by the description; its position is 1-based, one past the end for end of input.
    std::string description = exception.what();
    const size_t colon = description.find(": ");
    if (colon != std::string::npos) description.erase(0, colon + 2);
    // The description quotes the token read so far ("last read: '...'"), which can be a whole
    // megabyte-long string; keep only its end, where the fault is.
    constexpr size_t kQuotedTokenLimit = 40;
    const std::string quoted = "last read: '" + last_token + "'";
    if (const size_t at = description.find(quoted);
        at != std::string::npos && last_token.size() > kQuotedTokenLimit) {
      description.replace(at, quoted.size(),
                          "last read: '..." + last_token.substr(last_token.size() - kQuotedTokenLimit) + "'");
    }
    const size_t offset = std::min(position == 0 ? 0 : position - 1, text_.size());
    error_ = JsonError{JsonErrorKind::kSyntax, to_usv_string(description), positions_.at(offset)};
    return false;
  }

  const std::optional<JsonError>& error() const { return error_; }
  JsonDocument take_document() { return std::move(document_); }

 private:
  TextPosition here() {
    const size_t offset = *last_read_ == nullptr ? 0 : static_cast<size_t>(*last_read_ - text_.data());
    return positions_.at(offset);
  }

  // Called when a value is complete, at the nesting level it was placed in.
  void value_ended() {
    if (tree_.depth() == 0) {
      document_.end = here();
    } else if (tree_.in_top_level_object()) {
      document_.member_ends.emplace_back(top_level_key_, here());
    }
  }

  bool add(Json&& value) {
    tree_.place(std::move(value));
    value_ended();
    return true;
  }

  bool open(Json&& container) {
    if (!tree_.open(std::move(container))) {
      error_ = JsonError{JsonErrorKind::kTooDeep, "recursion limit exceeded", here()};
      return false;
    }
    return true;
  }

  bool close() {
    tree_.close();
    value_ended();
    return true;
  }

  std::string_view text_;
  PositionCursor positions_;
  const char** last_read_;
  JsonDocument document_;
  ValueTree tree_{document_.value};
  std::string top_level_key_;
  std::optional<JsonError> error_;
};

// Builds the value from RapidJSON's SAX events, which its reader produces faster than nlohmann's
// lexer, placing nothing. RapidJSON words errors and reads numbers in its own way, so the
// builder gives up (returns false) on anything the positioned parse might not take exactly the
// same way: any error, a repeated member, deep nesting, a number that does not convert exactly
// (out of range included), a string that is not valid UTF-8 (RapidJSON lets a lone low
// surrogate escape through). The positioned parse then reads the text and has the last word.
class QuickBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, QuickBuilder> {
 public:
  explicit QuickBuilder(OrderedJson& parsed) : parsed_(parsed), tree_(parsed.value) {}

  bool Null() { return add(Json(nullptr)); }
  bool Bool(bool value) { return add(Json(value)); }
  // Numbers come as their text (kParseNumbersAsStringsFlag), read as nlohmann reads them: an
  // integer without a sign is unsigned, one with a minus signed, anything with a fraction or an
  // exponent floating point.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const char* end = text + length;
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) != end) {
      double value = 0;
      const auto [stop, error] = std::from_chars(text, end, value);
      if (error != std::errc() || stop != end) return false;
      return add(Json(value));
    }
    if (*text == '-') return add_integer<int64_t>(text, end);
    return add_integer<uint64_t>(text, end);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view value(text, length);
    if (!is_valid_utf8(value)) return false;
    return add(Json(std::string(value)));
  }
  bool StartObject() { return tree_.open(Json::object()); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view name(text, length);
    if (!is_valid_utf8(name)) return false;
    const bool top_level = tree_.depth() == 1;
    const std::string* stored = tree_.name_member(std::string(name));
    if (stored == nullptr) return false;
    if (top_level) parsed_.member_order.push_back(*stored);
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    tree_.close();
    return true;
  }
  bool StartArray() { return tree_.open(Json::array()); }
  bool EndArray(rapidjson::SizeType) {
    tree_.close();
    return true;
  }

 private:
  template <class Integer>
  bool add_integer(const char* text, const char* end) {
    Integer value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end) return false;
    return add(Json(value));
  }

  bool add(Json&& value) {
    tree_.place(std::move(value));
    return true;
  }

  OrderedJson& parsed_;
  ValueTree tree_;
};

// The value of text when RapidJSON and the builder above take it; nothing otherwise.
std::optional<OrderedJson> parse_quickly(std::string_view text) {
  // NOTE: RapidJSON's memory stream reads a NUL byte as the end of the input, as nlohmann's lexer
  // does, so the two agree on such a text.
  OrderedJson parsed;
  QuickBuilder builder(parsed);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  if (!reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, builder)) return std::nullopt;
  return parsed;
}

// Rust-style debug quoting, as argument errors show a string they found: "a\"b\n".
std::string quote_for_description(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\0': quoted += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char hex[8];
          auto [end, ec] = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned char>(c), 16);
          quoted += "\\u{" + std::string(hex, end) + "}";
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// The shortest text that reads back as value, always with a decimal point: "1.5", "100.0".
std::string format_floating_point(double value) {
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "?";
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

template <class T>
Result<T, JsonError> read_unsigned(const Json& value, std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > std::numeric_limits<T>::max()) return fail(invalid_value(value, expected));
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {  // a negative number, or "-0"
    const auto number = value.get<int64_t>();
    if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<T>::max()) {
      return fail(invalid_value(value, expected));
    }
    return static_cast<T>(number);
  }
  return fail(invalid_type(value, expected));
}

}  // namespace

TextPosition text_position(std::string_view text, size_t offset) {
  return PositionCursor(text).at(offset);
}

std::string json_error_text(const JsonError& error) {
  if (!error.position) return error.description;
  return error.description + " at line " + std::to_string(error.position->line) + " column " +
         std::to_string(error.position->column);
}

TextPosition JsonDocument::position_of_member(std::string_view name) const {
  for (const auto& [member, position] : member_ends) {
    if (member == name) return position;
  }
  return end;
}

Result<JsonDocument, JsonError> parse_json_document(std::string_view text) {
  const char* last_read = nullptr;
  DocumentBuilder builder(text, &last_read);
  try {
    const TrackingIterator first(text.data(), &last_read);
    const TrackingIterator last(text.data() + text.size(), &last_read);
    if (Json::sax_parse(first, last, &builder)) return builder.take_document();
  } catch (const nlohmann::json::exception& exception) {
    // NOTE: the SAX parse reports its errors through parse_error(); this is only a safety net.
    return fail(JsonError{JsonErrorKind::kSyntax, to_usv_string(exception.what()),
                          text_position(text, text.size())});
  }
  if (builder.error()) return fail(*builder.error());
  return fail(JsonError{JsonErrorKind::kSyntax, "invalid JSON", text_position(text, text.size())});
}

Result<OrderedJson, JsonError> parse_json_in_order(std::string_view text) {
  if (auto quick = parse_quickly(text)) return std::move(*quick);
  auto document = parse_json_document(text);
  if (!document) return fail(std::move(document).error());
  // What the quick reader gave up on and the positioned parse took (a byte order mark, a number
  // beyond what it converts exactly).
  OrderedJson parsed{std::move(document->value), {}};
  for (auto& [name, end] : document->member_ends) parsed.member_order.push_back(std::move(name));
  return parsed;
}

Result<Json, JsonError> parse_json(std::string_view text) {
  auto parsed = parse_json_in_order(text);
  if (!parsed) return fail(std::move(parsed).error());
  return std::move(parsed->value);
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_floating_point(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + quote_for_description(value.get_ref<const std::string&>());
    case Json::value_t::object:
      return "map";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::binary:
      return "byte array";
  }
  return "value";
}

JsonError invalid_type(const Json& found, std::string_view expected) {
  return {JsonErrorKind::kInvalidType,
          "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected),
          std::nullopt};
}

JsonError invalid_value(const Json& found, std::string_view expected) {
  return {JsonErrorKind::kInvalidValue,
          "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected),
          std::nullopt};
}

JsonError missing_field(std::string_view name) {
  return {JsonErrorKind::kMissingField, "missing field `" + std::string(name) + "`", std::nullopt};
}

JsonError duplicate_field(std::string_view name) {
  return {JsonErrorKind::kDuplicateField, "duplicate field `" + std::string(name) + "`",
          std::nullopt};
}

Result<uint16_t, JsonError> read_u16(const Json& value) { return read_unsigned<uint16_t>(value, "u16"); }
Result<uint32_t, JsonError> read_u32(const Json& value) { return read_unsigned<uint32_t>(value, "u32"); }
Result<uint64_t, JsonError> read_u64(const Json& value) { return read_unsigned<uint64_t>(value, "u64"); }

Result<std::string, JsonError> read_string(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get_ref<const std::string&>();
}

Result<bool, JsonError> read_bool(const Json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

const Json* find_member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto& members = object.get_ref<const Json::object_t&>();
  const auto member = members.find(name);
  return member == members.end() ? nullptr : &member->second;
}

Result<const Json*, JsonError> require_member(const Json& object, std::string_view name) {
  if (!object.is_object()) return fail(invalid_type(object, "a map"));
  const Json* member = find_member(object, name);
  if (member == nullptr) return fail(missing_field(name));
  return member;
}

}  // namespace vc::web
