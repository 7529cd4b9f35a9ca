/*
 * Checks the semantic-version parser and printer from both sides. An accepted text is parsed,
 * compared with a hand-written value and printed back, while a rejected text must yield one
 * particular error. Both tables feed parameterised tests, so a new case is just a new row. The
 * last test pins that equality looks at pre-release and build metadata, which the comparisons of
 * the first table rely on.
 */
#include "src/context/semver.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

namespace vc::context {
namespace {

using vc::test::PrintTo;

// The text serves as input and as expected output, so a row must hold the exact form that
// to_string prints.
struct ParseCase {
  const char* name;
  const char* text;
  SemVer expected;
};

// The large number is 2^64 - 1, the highest value an unsigned 64-bit component can hold.
// Identifiers stay text: "001" keeps its zeros.
const ParseCase kValid[] = {
    {"plain", "0.1.0", {0, 1, 0, {}, {}}},
    {"large_numbers", "18446744073709551615.0.10", {18446744073709551615u, 0, 10, {}, {}}},
    {"pre_release", "1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
    {"build", "1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
    {"pre_and_build", "1.0.0-rc.1+build.5", {1, 0, 0, {"rc", "1"}, {"build", "5"}}},
    // A hyphen after the first one belongs to the pre-release identifier.
    {"hyphen_inside_pre", "1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
    // "-" after "+" is build metadata, not a pre-release part.
    {"hyphen_inside_build", "1.0.0+exp-sha.5114f85", {1, 0, 0, {}, {"exp-sha", "5114f85"}}},
    // Leading zeros are forbidden in numeric pre-release identifiers, not in build metadata
    // nor in alphanumeric identifiers.
    {"build_leading_zero", "1.0.0+001", {1, 0, 0, {}, {"001"}}},
    {"alnum_leading_zero", "1.0.0-0a", {1, 0, 0, {"0a"}, {}}},
};

class SemVerParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SemVerParseTest, ParsesAndPrintsTheCanonicalTextBack) {
  auto version = parse_semver(GetParam().text);
  // Must stop the test here, because the lines below dereference the result.
  ASSERT_TRUE(version) << semver_error_text(version.error());
  EXPECT_EQ(*version, GetParam().expected);
  EXPECT_EQ(to_string(*version), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, SemVerParseTest, ::testing::ValuesIn(kValid), vc::test::CaseName());

struct ErrorCase {
  const char* name;
  const char* text;
  SemVerError expected;
};

// One above the limit, 18446744073709551616 must be refused rather than wrap to 0. A wrong count
// of components and a bad component are different errors: "0.1" lacks one, while "1..3" has three
// with an empty middle.
const ErrorCase kInvalid[] = {
    {"empty", "", SemVerError::kMissingComponent},
    {"two_numbers", "0.1", SemVerError::kMissingComponent},
    {"four_numbers", "1.2.3.4", SemVerError::kMissingComponent},
    {"leading_v", "v1.2.3", SemVerError::kInvalidNumber},
    {"leading_zero_major", "01.2.3", SemVerError::kInvalidNumber},
    {"empty_minor", "1..3", SemVerError::kInvalidNumber},
    {"overflow", "18446744073709551616.0.0", SemVerError::kInvalidNumber},
    // "+" starts the build metadata, so the core is "1." here.
    {"plus_sign_in_core", "1.+2.3", SemVerError::kMissingComponent},
    {"white_space", " 1.2.3", SemVerError::kInvalidNumber},
    {"leading_zero_numeric_pre", "1.0.0-01", SemVerError::kInvalidNumber},
    {"empty_pre", "1.0.0-", SemVerError::kEmptyIdentifier},
    {"empty_pre_identifier", "1.0.0-a..b", SemVerError::kEmptyIdentifier},
    {"empty_build", "1.0.0+", SemVerError::kEmptyIdentifier},
    {"underscore_in_pre", "1.0.0-a_b", SemVerError::kInvalidCharacter},
    {"second_plus", "1.0.0+a+b", SemVerError::kInvalidCharacter},
};

class SemVerErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SemVerErrorTest, RejectsWithTheReason) {
  auto version = parse_semver(GetParam().text);
  ASSERT_FALSE(version) << to_string(*version);
  EXPECT_EQ(version.error(), GetParam().expected) << semver_error_text(version.error());
}

INSTANTIATE_TEST_SUITE_P(Table, SemVerErrorTest, ::testing::ValuesIn(kInvalid),
                         vc::test::CaseName());

TEST(SemVerTest, EqualityIncludesPreReleaseAndBuild) {
  // The extra parentheses keep the preprocessor from splitting the braced value at its commas.
  EXPECT_EQ(*parse_semver("0.1.0"), (SemVer{0, 1, 0, {}, {}}));
  EXPECT_NE(*parse_semver("0.1.0-rc.1"), *parse_semver("0.1.0"));
  EXPECT_NE(*parse_semver("0.1.0+b"), *parse_semver("0.1.0"));
}

}  // namespace
}  // namespace vc::context
