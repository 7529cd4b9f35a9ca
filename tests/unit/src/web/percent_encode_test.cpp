// Percent-encoding: the sets nest as the WHATWG URL standard defines them, and encoding/decoding
// follow its examples.
#include "src/web/percent_encode.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace vc::web {
namespace {

using vc::test::PrintTo;

struct SetCase {
  const char* name;
  PercentEncodeSet set;
  const char* added;      // what this set encodes that the set it extends does not
  const char* kept;       // printable ASCII this set still leaves alone (spot checks)
};

const SetCase kSetCases[] = {
    {"c0_control", PercentEncodeSet::kC0Control, "\x01\x1F\x7F", " \"#<>`'?%"},
    {"fragment", PercentEncodeSet::kFragment, " \"<>`", "#'?{}%"},
    {"query", PercentEncodeSet::kQuery, " \"#<>", "`'?{}%"},
    {"special_query", PercentEncodeSet::kSpecialQuery, "'", "`?{}%"},
    {"path", PercentEncodeSet::kPath, "?^`{}", "/:;=@[]|%"},
    {"userinfo", PercentEncodeSet::kUserinfo, "/:;=@[\\]|", "$&+,%!~"},
    {"component", PercentEncodeSet::kComponent, "$%&+,", "!'()~*-._"},
    {"form_urlencoded", PercentEncodeSet::kFormUrlencoded, "!'()~", "*-._"},
};

class PercentEncodeSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(PercentEncodeSetTest, EncodesWhatItAddsAndKeepsTheRest) {
  const SetCase& c = GetParam();
  for (const char* p = c.added; *p != '\0'; ++p) {
    EXPECT_TRUE(in_percent_encode_set(c.set, static_cast<unsigned char>(*p))) << int(*p);
  }
  for (const char* p = c.kept; *p != '\0'; ++p) {
    EXPECT_FALSE(in_percent_encode_set(c.set, static_cast<unsigned char>(*p))) << *p;
  }
  // Every set contains the C0 controls and everything above U+007E, and no ASCII alphanumeric.
  EXPECT_TRUE(in_percent_encode_set(c.set, 0x00));
  EXPECT_TRUE(in_percent_encode_set(c.set, 0x80));
  EXPECT_TRUE(in_percent_encode_set(c.set, 0xFF));
  EXPECT_FALSE(in_percent_encode_set(c.set, 'a'));
  EXPECT_FALSE(in_percent_encode_set(c.set, 'Z'));
  EXPECT_FALSE(in_percent_encode_set(c.set, '0'));
}

INSTANTIATE_TEST_SUITE_P(Table, PercentEncodeSetTest, ::testing::ValuesIn(kSetCases),
                         vc::test::CaseName());

TEST(PercentEncodeTest, Utf8PercentEncode) {
  // The standard's examples.
  EXPECT_EQ(utf8_percent_encode("\xE2\x89\xA1", PercentEncodeSet::kUserinfo), "%E2%89%A1");
  EXPECT_EQ(utf8_percent_encode("Say what\xE2\x80\xBD", PercentEncodeSet::kUserinfo),
            "Say%20what%E2%80%BD");
  // Upper-case hex; spaceAsPlus only for the form set.
  EXPECT_EQ(utf8_percent_encode("a b\x7F", PercentEncodeSet::kComponent), "a%20b%7F");
  EXPECT_EQ(utf8_percent_encode("1+1 = 2", PercentEncodeSet::kFormUrlencoded), "1%2B1+%3D+2");
  // The component set encodes "%" (round-trips); the URL parser's sets do not.
  EXPECT_EQ(utf8_percent_encode("%41", PercentEncodeSet::kComponent), "%2541");
  EXPECT_EQ(utf8_percent_encode("%41", PercentEncodeSet::kPath), "%41");
  std::string out = "x";
  append_utf8_percent_encoded("", PercentEncodeSet::kPath, out);
  EXPECT_EQ(out, "x");
}

TEST(PercentEncodeTest, PercentDecode) {
  // The standard's examples: invalid escapes stay as they are.
  EXPECT_EQ(percent_decode("%25%s%1G"), "%%s%1G");
  EXPECT_EQ(percent_decode("\xE2\x80\xBD%25%2E"), "\xE2\x80\xBD%.");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%ff%00"), std::string("\xFF\0", 2));  // bytes, not UTF-8
  EXPECT_TRUE(starts_with_two_hex_digits("aF"));
  EXPECT_FALSE(starts_with_two_hex_digits("a"));
  EXPECT_FALSE(starts_with_two_hex_digits("ag"));
}

}  // namespace
}  // namespace vc::web
