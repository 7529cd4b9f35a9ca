/*
 * Checks json_string_literal against a table of UTF-8 inputs and the exact literals they must
 * give, enclosing quotes included. Each row runs as its own test, labelled by the lambda that ends
 * the file.
 */
#include "src/web/json_string_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::web {
namespace {

struct LiteralCase {
  // GoogleTest appends this to the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::string literal;
};

class JsonStringLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(JsonStringLiteralTest, QuotesAndEscapesIntoPlainAscii) {
  const LiteralCase& c = GetParam();
  EXPECT_EQ(json_string_literal(c.text), c.literal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringLiteralTest,
    ::testing::Values(
        LiteralCase{"empty", "", R"("")"},
        LiteralCase{"quote_and_backslash", R"(a"b\c)", R"("a\"b\\c")"},
        LiteralCase{"single_quote_stays", "it's", R"("it's")"},
        LiteralCase{"line_breaks_and_controls", "a\nb\r\t\x01", R"("a\nb\r\t\u0001")"},
        // Line terminators of JavaScript that JSON allows raw: escaped, like all non-ASCII.
        LiteralCase{"line_and_paragraph_separators", "\xE2\x80\xA8\xE2\x80\xA9",
                    R"("\u2028\u2029")"},
        LiteralCase{"non_ascii", "\xCE\xB1\xF0\x9F\x98\x80", R"("\u03b1\ud83d\ude00")"},
        LiteralCase{"ill_formed_utf8", "a\xFF" "b", R"("a\ufffdb")"},
        LiteralCase{"script_end_tag", "</script>", R"("</script>")"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::web
