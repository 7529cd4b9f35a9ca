/*
 * Checks the JSON reader from text to typed values. Bad text must give an error with a kind, a
 * description and a line and column, and the fast reader must agree with the slower one that
 * tracks positions. Parsed values are then read as numbers, strings or booleans, whose errors name
 * the value found and the type expected but carry no position. A caller joins the two halves by
 * asking the parsed document where a member stands and putting that into the error.
 */
#include "src/web/json_reader.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::web {
namespace {

using vc::test::PrintTo;

using namespace std::string_literals;

// A text that must be refused, with the kind, the start of the description and the place to
// report.
struct ParseErrorCase {
  const char* name;
  std::string text;
  JsonErrorKind kind;
  const char* starts_with;  // the description's start; nlohmann words the syntax errors
  // Line and column both count from 1. The column may lie one past the last character: "tru" is
  // refused at column 4, where the text ran out.
  TextPosition position;
};

// For {"cmd":"a","cmd":"b"} the second name fills columns 12 to 16, so the error is at 16. The
// depth case has 129 opening brackets and fails at the 129th, one beyond the 128 levels allowed.
const ParseErrorCase kParseErrorCases[] = {
    {"empty_text", "", JsonErrorKind::kSyntax, "syntax error", {1, 1}},
    {"bad_literal", "tru", JsonErrorKind::kSyntax, "syntax error", {1, 4}},
    {"bad_literal_second_line", "{\n  \"a\": nul }", JsonErrorKind::kSyntax, "syntax error", {2, 11}},
    {"missing_colon", "{\"a\" 1}", JsonErrorKind::kSyntax, "syntax error", {1, 6}},
    {"trailing_comma", "[1,]", JsonErrorKind::kSyntax, "syntax error", {1, 4}},
    {"trailing_text", "{} x", JsonErrorKind::kSyntax, "syntax error", {1, 4}},
    {"unterminated_object", "{\"a\":1", JsonErrorKind::kSyntax, "syntax error", {1, 7}},
    // Columns count characters: "é" is two bytes but one column.
    {"column_counts_code_points", "[\"\xC3\xA9\", x]", JsonErrorKind::kSyntax, "syntax error", {1, 7}},
    {"control_character_in_string", "\"a\x01\"", JsonErrorKind::kSyntax, "syntax error", {1, 3}},
    {"ill_formed_utf8_in_string", "\"a\xFF\"", JsonErrorKind::kSyntax, "syntax error", {1, 3}},
    {"lone_surrogate_escape", "\"\\ud800\"", JsonErrorKind::kSyntax, "syntax error", {1, 8}},
    // The repeated member is reported at its closing quote.
    {"duplicate_top_level", "{\"cmd\":\"a\",\"cmd\":\"b\"}", JsonErrorKind::kDuplicateField, "duplicate field `cmd`", {1, 16}},
    {"duplicate_nested", "{\"options\":{\"headers\":{},\n\"headers\":{}}}", JsonErrorKind::kDuplicateField, "duplicate field `headers`", {2, 9}},
    {"too_deep", std::string(129, '[') + std::string(129, ']'), JsonErrorKind::kTooDeep, "recursion limit exceeded", {1, 129}},
};

class JsonParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(JsonParseErrorTest, ReportsKindAndPosition) {
  const ParseErrorCase& c = GetParam();
  auto value = parse_json(c.text);
  ASSERT_FALSE(value);
  const JsonError& error = value.error();
  EXPECT_EQ(error.kind, c.kind);
  // rfind with start 0 can match only at the beginning, so this is a prefix test: 0 means that the
  // description starts with the expected words.
  EXPECT_EQ(error.description.rfind(c.starts_with, 0), 0u) << error.description;
  ASSERT_TRUE(error.position);
  EXPECT_EQ(*error.position, c.position);
  // The position is not part of the description; json_error_text appends it in this form.
  const std::string suffix = " at line " + std::to_string(c.position.line) + " column " +
                             std::to_string(c.position.column);
  const std::string text = json_error_text(error);
  EXPECT_TRUE(text.ends_with(suffix)) << text;
  // nlohmann begins its own messages with a "[json.exception" tag, which must not reach the
  // reader's text.
  EXPECT_EQ(text.find("json.exception"), std::string::npos) << "library prefix leaked: " << text;
}

INSTANTIATE_TEST_SUITE_P(Table, JsonParseErrorTest, ::testing::ValuesIn(kParseErrorCases),
                         vc::test::CaseName());

// 128 levels are the most that parse; the error table holds the case of 129. The name "cmd"
// appears here in an outer and an inner object, which is no duplicate because names need to be
// unique only within one object.
TEST(JsonParseTest, AcceptsDeepestAllowedNestingAndDistinctMembers) {
  auto deep = parse_json(std::string(128, '[') + std::string(128, ']'));
  EXPECT_TRUE(deep);
  auto value = parse_json(" {\"cmd\": \"x\", \"payload\": {\"cmd\": 1}, \"list\": [1, 1]} \n");
  ASSERT_TRUE(value) << json_error_text(value.error());
  EXPECT_EQ((*value)["payload"]["cmd"], 1);
  EXPECT_EQ((*value)["list"].size(), 2u);
}

TEST(JsonParseTest, QuotesOnlyTheEndOfALongBadToken) {
  // The bracket and the quote take columns 1 and 2 and the letters 3 to 100002, so the control
  // character that breaks the string is at column 100003.
  const std::string text = "[\"" + std::string(100000, 'x') + "\x01\"]";
  auto value = parse_json(text);
  ASSERT_FALSE(value);
  const std::string message = json_error_text(value.error());
  // A message that quoted the whole token would be over 100000 characters long. Only its tail is
  // kept, after three dots.
  EXPECT_LT(message.size(), 300u) << message;
  EXPECT_NE(message.find("last read: '...xxx"), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with(" at line 1 column 100003")) << message;
}

TEST(JsonParseTest, KeepsNumberKindsApart) {
  // The last two numbers are the largest 64-bit unsigned value and one more. The larger one still
  // parses, but as a floating point number, which the integer readers then refuse by type.
  auto value = parse_json("[7, -7, 7.0, 18446744073709551615, 18446744073709551616]");
  ASSERT_TRUE(value);
  EXPECT_TRUE((*value)[0].is_number_unsigned());
  // nlohmann answers true here for unsigned numbers too, so this line alone would not tell -7 from
  // 7.
  EXPECT_TRUE((*value)[1].is_number_integer());
  EXPECT_TRUE((*value)[2].is_number_float());
  EXPECT_TRUE((*value)[3].is_number_unsigned());
  EXPECT_TRUE((*value)[4].is_number_float());  // beyond u64
}

// Same JSON types all the way down (nlohmann's == takes 1 and 1.0, or -0 and 0, for equal).
bool same_json(const Json& a, const Json& b) {
  // For strings, numbers and booleans nlohmann gives size 1 whatever they hold, so this settles
  // only types and the number of children; the contents are compared below.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    // With equal sizes and unique names, finding each member of a in b is enough, and b needs no
    // loop of its own. Members are looked up by name, so a different order is not noticed here.
    for (const auto& [name, member] : a.items()) {
      if (!b.contains(name) || !same_json(member, b.at(name))) return false;
    }
    return true;
  }
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (!same_json(a[i], b[i])) return false;
    }
    return true;
  }
  // The dumped text tells 0.0 from -0.0, which == would call equal.
  return a.dump() == b.dump();
}

// The fast reader answers exactly as the positioned parse does: the same value, member order
// and types, or the same error at the same place. The texts are where the two libraries read
// differently.
TEST(JsonParseTest, FastReaderAgreesWithThePositionedParse) {
  // The texts gather edge cases: numbers at and past the 64-bit and double limits, surrogate
  // escapes, ill-formed UTF-8, a byte order mark, deep nesting and repeated names. Those with a
  // zero byte need the s suffix, or the string would end at that byte.
  const std::string texts[] = {
      "{\"cmd\":\"plugin:event|unlisten\",\"callback\":3735928559,\"error\":1,"
      "\"payload\":{\"event\":\"bench\",\"eventId\":4000000000},\"zeta\":null,\"alpha\":[]}",
      "[0, -0, -0.0, 0.0, 1e2, 1E-2, -1, 9223372036854775807, 9223372036854775808,"
      " -9223372036854775808, 18446744073709551615, 1e308, 2e-310, 0.1]",
      "-9223372036854775809", "18446744073709551616", "123456789012345678901234567890", "1e309",
      "-1e309", "1e-400", "[1e999]",
      "\"\\u0000 \\u00e9 \\ud83d\\ude00 \\/ \\b\\f\\n\\r\\t \\\" \\\\\"",
      "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\xED\xA0\x80\"", "\"\xC0\xAF\"", "\"\xF4\x90\x80\x80\"",
      "{\"\xFF\":1}", "{\"a\":1}\0"s, "[1\0]"s, "\"a\0b\""s, "{\"a\":1}\0 {}"s, "\xEF\xBB\xBF{\"a\":1}",
      " \t\r\n{ \"a\" : [ true , false , null ] }\n", "\f1", "1 2", "01", "-", "1.", ".5",
      "+1", "1e", "NaN", "Infinity", "[1,]", "{\"a\":1,}", "{,}", "{\"a\" 1}", "'a'", "[\"\x1F\"]",
      "{\"a\":{\"b\":1,\"b\":2}}", "{\"a\":1,\"b\":{},\"a\":2}", "{\"\":0,\"\\u0061\":1,\"a\":2}",
      std::string(128, '[') + std::string(128, ']'),
      std::string(129, '{') + std::string(129, '}'),
      std::string(200000, '['), "", " ", "true", "nul", "\"\\x41\"", "\"\\u12\"",
  };
  for (const std::string& text : texts) {
    // Names the failing text in the output. It is cut to 80 bytes because one of the texts is
    // 200000 brackets long.
    SCOPED_TRACE(text.substr(0, 80));
    auto fast = parse_json_in_order(text);
    auto positioned = parse_json_document(text);
    // Must hold before anything is read, since below both results are taken to be errors or both
    // to be values.
    ASSERT_EQ(fast.has_value(), positioned.has_value());
    if (!fast) {
      // Comparing the full error text covers the position as well, because the text ends with line
      // and column.
      EXPECT_EQ(fast.error().kind, positioned.error().kind);
      EXPECT_EQ(json_error_text(fast.error()), json_error_text(positioned.error()));
      continue;
    }
    EXPECT_TRUE(same_json(fast->value, positioned->value))
        << fast->value.dump() << " / " << positioned->value.dump();
    // same_json ignores order, so the order of the top-level members is checked separately,
    // against the names in the positioned parse's member_ends.
    std::vector<std::string> order;
    for (const auto& [name, end] : positioned->member_ends) order.push_back(name);
    EXPECT_EQ(fast->member_order, order);
  }
}

TEST(JsonDocumentTest, PlacesTopLevelMembers) {
  const std::string text = "{\"cmd\": \"x\",\n \"callback\": {\"a\": [1]},\n \"error\": 12}";
  auto document = parse_json_document(text);
  ASSERT_TRUE(document);
  // A member's position is the end of its value, not its name. In the first line the value "x"
  // fills columns 9 to 11, and on the second line the object closes at column 23.
  EXPECT_EQ(document->position_of_member("cmd"), (TextPosition{1, 11}));
  EXPECT_EQ(document->position_of_member("callback"), (TextPosition{2, 23}));
  // A number ends where the parser saw the character after it.
  EXPECT_EQ(document->position_of_member("error"), (TextPosition{3, 13}));
  // A missing member is placed where the object closes.
  EXPECT_EQ(document->position_of_member("invokeKey"), (TextPosition{3, 13}));
  EXPECT_EQ(document->end, (TextPosition{3, 13}));

  JsonError error = missing_field("invokeKey");
  error.position = document->position_of_member("invokeKey");
  EXPECT_EQ(json_error_text(error), "missing field `invokeKey` at line 3 column 13");
}

TEST(TextPositionTest, CountsLinesAndCharacters) {
  EXPECT_EQ(text_position("", 0), (TextPosition{1, 1}));
  EXPECT_EQ(text_position("ab\ncd", 4), (TextPosition{2, 2}));
  EXPECT_EQ(text_position("ab\ncd", 2), (TextPosition{1, 3}));  // the line feed ends line 1
  EXPECT_EQ(text_position("ab\ncd", 5), (TextPosition{2, 3}));  // one past the end
  EXPECT_EQ(text_position("\xC3\xA9x", 2), (TextPosition{1, 2}));
  EXPECT_EQ(text_position("\xC3\xA9x", 1), (TextPosition{1, 1}));  // inside "é"
  EXPECT_EQ(text_position("\xA2x", 0), (TextPosition{1, 1}));  // ill-formed: a character of its own
  EXPECT_EQ(text_position("ab", 99), (TextPosition{1, 3}));
}

// A JSON value and the words used for it in "invalid type" and "invalid value" messages.
struct DescribeCase {
  const char* name;
  Json value;
  const char* expected;
};

// Each C++ literal picks the JSON type: 5u is stored as unsigned, -5 as signed, 100.0 as floating
// point. The last keeps its ".0" in the text, so a message can tell it from the integer 100.
const DescribeCase kDescribeCases[] = {
    {"string", "x", "string \"x\""},
    {"string_with_escapes", "a\"b\\c\nd\x1b", "string \"a\\\"b\\\\c\\nd\\u{1b}\""},
    {"unsigned", 5u, "integer `5`"},
    {"negative", -5, "integer `-5`"},
    {"float", 1.5, "floating point `1.5`"},
    {"whole_float_keeps_point", 100.0, "floating point `100.0`"},
    {"true", true, "boolean `true`"},
    {"false", false, "boolean `false`"},
    {"null", nullptr, "null"},
    {"object", Json::object(), "map"},
    {"array", Json::array(), "sequence"},
};

class DescribeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, NamesFoundValue) {
  EXPECT_EQ(describe_json_value(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DescribeTest, ::testing::ValuesIn(kDescribeCases),
                         vc::test::CaseName());

// JSON text, the reader to try on it and the error it must give.
struct ReadCase {
  const char* name;
  const char* json;  // parsed, then read
  // One of the names that read_as compares against; another spelling would end up at the string
  // reader.
  const char* reader;
  const char* expected_error;  // nullptr: the read succeeds
};

// Brings readers with different result types to one type, so a single table can drive them. Errors
// pass through unchanged, and a value becomes text that is printed if a read succeeds where it
// should have failed.
Result<std::string, JsonError> read_as(const char* reader, const Json& value) {
  const std::string name = reader;
  auto text = [](auto result) -> Result<std::string, JsonError> {
    if (!result) return fail(result.error());
    // The choice must be made at compile time: std::to_string takes no string, so an ordinary if
    // would not compile for read_string.
    if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, std::string>) return *result;
    else return std::to_string(*result);
  };
  if (name == "u16") return text(read_u16(value));
  if (name == "u32") return text(read_u32(value));
  if (name == "u64") return text(read_u64(value));
  if (name == "bool") return text(read_bool(value));
  return text(read_string(value));
}

// A wrong JSON type gives "invalid type", while an integer of the right type outside the range
// gives "invalid value". So 4294967296, one past the u32 maximum, is an invalid value, but 1.0 and
// 1e2 are invalid types, as both parse as floating point even though they are whole numbers.
const ReadCase kReadCases[] = {
    {"u32_accepts_max", "4294967295", "u32", nullptr},
    {"u32_accepts_minus_zero", "-0", "u32", nullptr},
    {"u32_refuses_string", "\"x\"", "u32", "invalid type: string \"x\", expected u32"},
    {"u32_refuses_numeric_string", "\"7\"", "u32", "invalid type: string \"7\", expected u32"},
    {"u32_refuses_past_max", "4294967296", "u32", "invalid value: integer `4294967296`, expected u32"},
    {"u32_refuses_negative", "-1", "u32", "invalid value: integer `-1`, expected u32"},
    {"u32_refuses_float", "1.5", "u32", "invalid type: floating point `1.5`, expected u32"},
    {"u32_refuses_whole_float", "1.0", "u32", "invalid type: floating point `1.0`, expected u32"},
    {"u32_refuses_exponent", "1e2", "u32", "invalid type: floating point `100.0`, expected u32"},
    {"u32_refuses_null", "null", "u32", "invalid type: null, expected u32"},
    {"u16_accepts_max", "65535", "u16", nullptr},
    {"u16_refuses_70000", "70000", "u16", "invalid value: integer `70000`, expected u16"},
    {"u16_refuses_bool", "true", "u16", "invalid type: boolean `true`, expected u16"},
    {"u64_refuses_beyond_u64", "18446744073709551616", "u64",
     "invalid type: floating point `18446744073709551616.0`, expected u64"},
    {"string_accepts_string", "\"mailto:a@b\"", "string", nullptr},
    {"string_refuses_number", "5", "string", "invalid type: integer `5`, expected a string"},
    {"string_refuses_map", "{}", "string", "invalid type: map, expected a string"},
    {"string_refuses_sequence", "[]", "string", "invalid type: sequence, expected a string"},
    {"bool_accepts_false", "false", "bool", nullptr},
    {"bool_refuses_string", "\"true\"", "bool", "invalid type: string \"true\", expected a boolean"},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsOrNamesTheFault) {
  const ReadCase& c = GetParam();
  auto value = parse_json(c.json);
  // The text itself must be valid JSON, as these rows test the reading step and not the parser.
  ASSERT_TRUE(value);
  auto result = read_as(c.reader, *value);
  if (c.expected_error == nullptr) {
    EXPECT_TRUE(result) << json_error_text(result.error());
  } else {
    ASSERT_FALSE(result) << *result;
    EXPECT_EQ(json_error_text(result.error()), c.expected_error);
    // A reader sees only the value and not the text it came from, so it leaves the position empty
    // for a caller to fill in.
    EXPECT_FALSE(result.error().position);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadTest, ::testing::ValuesIn(kReadCases), vc::test::CaseName());

TEST(ReadMemberTest, RequiredAndOptionalMembers) {
  auto args = parse_json(R"({"port": 8080, "with": null, "url": "https://x"})");
  ASSERT_TRUE(args);

  auto port = require_member(*args, "port");
  ASSERT_TRUE(port);
  // Two steps: the first star opens the result, the second follows the pointer to the member
  // inside the parsed object. The parsed value must therefore stay alive while the member is used.
  auto value = read_u16(**port);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 8080);

  auto missing = require_member(*args, "cmd");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, JsonErrorKind::kMissingField);
  EXPECT_EQ(json_error_text(missing.error()), "missing field `cmd`");

  // A value that is no object is reported as a type error and not as a missing field.
  auto not_object = require_member(Json::array(), "cmd");
  ASSERT_FALSE(not_object);
  EXPECT_EQ(json_error_text(not_object.error()), "invalid type: sequence, expected a map");

  // Optional: null and absent both give the default; a present value must have the right type.
  auto with = read_optional(find_member(*args, "with"), read_string);
  // The read itself succeeds and the optional inside it is empty, so "not given" and "given
  // wrongly" stay apart.
  ASSERT_TRUE(with);
  EXPECT_FALSE(*with);
  auto absent = read_optional(find_member(*args, "ports"), read_u16);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  auto url = read_optional(find_member(*args, "url"), read_string);
  ASSERT_TRUE(url);
  EXPECT_EQ(**url, "https://x");
  // Being optional does not excuse a wrong type: the member is present, so reading its string as a
  // boolean is an error and not an empty result.
  auto wrong = read_optional(find_member(*args, "url"), read_bool);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(json_error_text(wrong.error()), "invalid type: string \"https://x\", expected a boolean");

  // Unlike require_member, the plain lookup gives no error for a value that is not an object; it
  // answers null, just as for an absent member.
  EXPECT_EQ(find_member(Json("text"), "url"), nullptr);
}

// The builders can be used without a parse. The expected type is free text put after "expected",
// so a caller may name a structure of its own there.
TEST(ReadMemberTest, ErrorBuildersCompose) {
  EXPECT_EQ(json_error_text(duplicate_field("cmd")), "duplicate field `cmd`");
  EXPECT_EQ(json_error_text(invalid_type(Json::array({1, 2}), "struct OauthConfig")),
            "invalid type: sequence, expected struct OauthConfig");
  EXPECT_EQ(invalid_value(Json(-1), "u16").kind, JsonErrorKind::kInvalidValue);
}

}  // namespace
}  // namespace vc::web
