/*
 * Runs the glob compiler and matcher through two tables of patterns, one for patterns that compile
 * and one for malformed ones, then through a few single tests. A row of the first table is
 * compiled with its slash option and matched against a whole text. A row of the second must fail
 * to compile with a given error. The single tests cover what a table row can't show well: speed on
 * long near misses, the one-call form and the pattern text kept by a compiled glob.
 */
#include "src/web/glob.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::web {
namespace {

using vc::test::PrintTo;

// One row gives a pattern, a text and whether the pattern must match the text from end to end. The
// pattern has to be well formed, because the test stops when it does not compile.
struct MatchCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool slashes_match_each_other;
  bool expected;
};

// Some texts are split into two literals, as in "a\xC3\xA9" "c", because a hex escape takes in
// every hex digit after it and "c" is one. Joined, the escape would read as \xA9c and no longer be
// one byte.
const MatchCase kMatchCases[] = {
    // Literals: whole text, case-sensitive.
    {"literal_label", "main", "main", false, true},
    {"literal_is_not_prefix", "main", "main2", false, false},
    {"literal_is_not_suffix", "main", "xmain", false, false},
    {"literal_case_sensitive", "main", "Main", false, false},
    {"empty_pattern_empty_text", "", "", false, true},
    {"empty_pattern_other_text", "", "a", false, false},
    // "*": any run, empty included, separators included.
    {"star_matches_empty", "https://*", "https://", true, true},
    {"star_crosses_slashes", "https://*", "https://a.example/b/c?d#e", true, true},
    {"star_crosses_backslashes", "x*y", "x\\a\\y", false, true},
    {"star_alone_matches_anything", "*", "anything at all", false, true},
    {"star_alone_matches_empty", "*", "", false, true},
    {"star_in_middle", "a*z", "abcz", false, true},
    {"star_in_middle_needs_suffix", "a*z", "abcy", false, false},
    {"stars_in_a_row", "a**z", "az", false, true},
    {"star_then_literal_backtracks", "*ab", "aab", false, true},
    {"many_stars_need_all_literals", "*a*b*c", "xaybzc", false, true},
    {"many_stars_missing_literal", "*a*b*c", "xaybz", false, false},
    {"scheme_upper_case_refused", "https://*", "HTTPS://example.com", true, false},
    {"mailto_prefix", "mailto:*", "mailto:someone@example.com", true, true},
    {"mailto_does_not_match_tel", "mailto:*", "tel:+123", true, false},
    // "?": exactly one character, a UTF-8 code point counts once.
    {"question_one_ascii", "a?c", "abc", false, true},
    {"question_not_zero", "a?c", "ac", false, false},
    {"question_not_two", "a?c", "abbc", false, false},
    {"question_one_code_point", "a?c", "a\xC3\xA9" "c", false, true},     // U+00E9, 2 bytes
    {"question_one_astral_code_point", "?", "\xF0\x9F\x98\x80", false, true},  // U+1F600
    {"question_ill_formed_byte_is_one", "a?c", "a\xFF" "c", false, true},
    {"question_two_ill_formed_bytes", "a?c", "a\xC3\x28" "c", false, false},  // bad sequence: 2 chars
    {"question_matches_slash", "a?c", "a/c", false, true},
    // Bracket classes.
    {"class_member", "[abc]", "b", false, true},
    {"class_non_member", "[abc]", "d", false, false},
    {"class_range", "v[0-9]", "v7", false, true},
    {"class_range_outside", "v[0-9]", "va", false, false},
    {"class_negated_bang", "[!a-c]", "d", false, true},
    {"class_negated_bang_member", "[!a-c]", "b", false, false},
    {"class_negated_caret", "[^a-c]", "d", false, true},
    {"class_close_bracket_first", "[]a]", "]", false, true},
    {"class_close_bracket_after_negation", "[!]]", "]", false, false},
    {"class_dash_last_is_literal", "[a-]", "-", false, true},
    {"class_dash_first_is_literal", "[-a]", "-", false, true},
    {"class_quotes_star", "a[*]", "a*", false, true},
    {"class_quoted_star_is_not_wildcard", "a[*]", "ab", false, false},
    {"class_code_point_range", "[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", false, true},
    {"class_matches_one_code_point_only", "[\xC3\xA9]", "\xC3", false, false},
    {"class_negated_matches_one_code_point", "[!a]", "\xE2\x82\xAC", false, true},  // U+20AC
    // No escape character: "\" is a literal (or a slash under the option).
    {"backslash_is_literal", "a\\*", "a\\bc", false, true},
    {"backslash_not_escape_for_star", "a\\*", "a*", false, false},
    // Slash equivalence.
    {"slash_literal_off", "http://*", "http:\\\\example.com", false, false},
    {"slash_literal_on", "http://*", "http:\\\\example.com", true, true},
    {"backslash_literal_on", "a\\b", "a/b", true, true},
    {"slash_class_on", "a[/]b", "a\\b", true, true},
    {"slash_class_off", "a[/]b", "a\\b", false, false},
    {"negated_slash_class_refuses_both", "a[!/]b", "a\\b", true, false},
    {"negated_slash_class_off_admits_backslash", "a[!/]b", "a\\b", false, true},
    {"slash_option_leaves_other_chars", "a/b", "a|b", true, false},
};

class GlobMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatchTest, MatchesWholeText) {
  const MatchCase& c = GetParam();
  auto glob = Glob::compile(c.pattern, {.slashes_match_each_other = c.slashes_match_each_other});
  // The glob is dereferenced below, so a failed compile has to end the test here. The error text
  // is streamed only on failure, when there is an error to read.
  ASSERT_TRUE(glob) << glob_error_text(glob.error());
  EXPECT_EQ(glob->matches(c.text), c.expected);
}

// GoogleTest needs names that are unique within the suite and made of letters, digits and
// underscores, so keep to that when adding a row.
INSTANTIATE_TEST_SUITE_P(Table, GlobMatchTest, ::testing::ValuesIn(kMatchCases),
                         vc::test::CaseName());

// A malformed pattern and the exact error that compile must give for it.
struct ErrorCase {
  const char* name;
  const char* pattern;
  GlobError expected;
};

// A "]" right after "[" or "[!" is a member, not the end. In "[]" the class therefore holds "]"
// and is still open when the pattern runs out, which gives kUnclosedClass.
const ErrorCase kErrorCases[] = {
    {"open_bracket_alone", "[", GlobError::kUnclosedClass},
    {"open_bracket_with_members", "a[bc", GlobError::kUnclosedClass},
    {"empty_class_is_unclosed", "[]", GlobError::kUnclosedClass},  // "]" first is a member
    {"negated_empty_class_is_unclosed", "[!]", GlobError::kUnclosedClass},
    {"range_reversed", "[z-a]", GlobError::kReversedRange},
};

class GlobErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GlobErrorTest, RefusesMalformedPattern) {
  auto glob = Glob::compile(GetParam().pattern);
  // Stops here if the pattern compiled, since there would be no error to read below.
  ASSERT_FALSE(glob);
  EXPECT_EQ(glob.error(), GetParam().expected);
  EXPECT_FALSE(glob_error_text(glob.error()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GlobErrorTest, ::testing::ValuesIn(kErrorCases),
                         vc::test::CaseName());

TEST(GlobTest, ManyStarsStayFastOnNearMisses) {
  // A naive recursive matcher takes exponential time here; this finishes at once.
  const std::string text(5000, 'a');
  // The text has no "b", so the first match must fail after trying where the stars could end.
  // Adding one "b" at the end turns the same glob into a match, which shows that the refusal came
  // from the missing letter.
  auto glob = Glob::compile("*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(glob);
  EXPECT_FALSE(glob->matches(text));
  EXPECT_TRUE(glob->matches(text + "b"));
}

TEST(GlobTest, OneOffMatchReportsPatternErrors) {
  // The result has two layers: ok says that the pattern compiled, *ok says whether the text
  // matched. A malformed pattern is thus an error and not a plain "no match".
  auto ok = glob_match("m?in", "main");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(*ok);
  auto bad = glob_match("[a", "a");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), GlobError::kUnclosedClass);
}

TEST(GlobTest, KeepsPatternText) {
  auto glob = Glob::compile("https://*");
  ASSERT_TRUE(glob);
  EXPECT_EQ(glob->pattern(), "https://*");
}

}  // namespace
}  // namespace vc::web
