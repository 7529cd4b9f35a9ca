// Making scalar value strings from bytes and JSON text, the way a browser would see them.
#include "src/web/usv_string.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::web {
namespace {

using vc::test::PrintTo;

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;  // after to_usv_string; "\uFFFD" is written EF BF BD
};

const std::string kFffd = "\xEF\xBF\xBD";

const Utf8Case kUtf8Cases[] = {
    {"ascii", "abc", "abc"},
    {"valid_multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"lone_continuation", "a\x80" "b", "a" + kFffd + "b"},
    {"truncated_at_end", "a\xE2\x82", "a" + kFffd},  // one U+FFFD for the maximal subpart
    {"truncated_then_ascii", "\xE2\x82" "a", kFffd + "a"},
    {"overlong", "\xC0\xAF", kFffd + kFffd},
    {"encoded_surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
    {"above_10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"invalid_lead", "\xFF", kFffd},
};

class UsvStringTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(UsvStringTest, ReplacesIllFormedSequences) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(to_usv_string(c.input), c.expected);
  EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UsvStringTest, ::testing::ValuesIn(kUtf8Cases),
                         vc::test::CaseName());

TEST(UsvStringTest, JsonLoneSurrogateEscapes) {
  struct Row { const char* json; const char* expected; };
  const Row rows[] = {
      {R"(["\ud800"])", R"(["\uFFFD"])"},                 // lone high
      {R"(["\udc00x"])", R"(["\uFFFDx"])"},               // lone low
      {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},     // a pair stays
      {R"(["\ud800\u0041"])", R"(["\uFFFD\u0041"])"},     // high then not low
      {R"(["\\ud800"])", R"(["\\ud800"])"},               // an escaped backslash, not an escape
      {R"({"a\"\ud800": 1})", R"({"a\"\uFFFD": 1})"},     // after an escaped quote
  };
  for (const auto& row : rows) EXPECT_EQ(replace_lone_surrogate_escapes(row.json), row.expected);
}

}  // namespace
}  // namespace vc::web
