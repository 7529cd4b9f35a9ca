/*
 * Runs parse_media_type over one table that mixes accepted and rejected header values. An accepted
 * row spells out the whole parsed value, so type, subtype and parameters are checked in a single
 * comparison, while a rejected row expects an empty optional.
 */
#include "src/web/media_type.h"
#include "tests/unit/table_cases.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vc::web {
namespace {

using vc::test::PrintTo;

struct MediaTypeCase {
  const char* name;
  const char* text;
  // nullopt means the whole text must be refused; a valid prefix is not enough, as "a/b, c/d"
  // shows.
  std::optional<MediaType> expected;
};

// Type, subtype and parameter names are expected in lower case, but parameter values keep theirs.
// In the quoted_value row the semicolon inside the quotes does not end the parameter and the
// backslashes are dropped, leaving 1; "2" as the value.
const MediaTypeCase kCases[] = {
    {"plain", "application/json", MediaType{"application", "json", {}}},
    {"case_folded", "Application/JSON", MediaType{"application", "json", {}}},
    {"surrounding_space", " \ttext/plain ", MediaType{"text", "plain", {}}},
    {"parameter", "application/json; charset=utf-8",
     MediaType{"application", "json", {{"charset", "utf-8"}}}},
    {"parameter_name_folded_value_kept", "text/plain;Charset=UTF-8",
     MediaType{"text", "plain", {{"charset", "UTF-8"}}}},
    {"quoted_value", R"(a/b; x="1; \"2\"")", MediaType{"a", "b", {{"x", "1; \"2\""}}}},
    {"empty_parameters", "a/b;;  ; x=1;", MediaType{"a", "b", {{"x", "1"}}}},
    {"token_characters", "application/vnd.a+json", MediaType{"application", "vnd.a+json", {}}},
    {"no_slash", "json", std::nullopt},
    {"empty", "", std::nullopt},
    {"no_type", "/json", std::nullopt},
    {"no_subtype", "application/", std::nullopt},
    {"space_in_type", "appli cation/json", std::nullopt},
    {"space_before_slash", "application /json", std::nullopt},
    {"two_slashes", "a/b/c", std::nullopt},
    {"parameter_without_value", "a/b; charset", std::nullopt},
    {"parameter_empty_value", "a/b; charset=", std::nullopt},
    {"space_around_equals", "a/b; x = 1", std::nullopt},
    {"unclosed_quote", "a/b; x=\"1", std::nullopt},
    {"comma_list", "a/b, c/d", std::nullopt},
    {"non_ascii", "a/b\xC3\xA9", std::nullopt},
};

class MediaTypeTest : public ::testing::TestWithParam<MediaTypeCase> {};

TEST_P(MediaTypeTest, ParsesTheRfc9110Grammar) {
  // An empty optional equals only another empty one, so a rejected row fails whatever the parser
  // returns.
  EXPECT_EQ(parse_media_type(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MediaTypeTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

}  // namespace
}  // namespace vc::web
