/*
 * Checks the Z85 codec in both directions. One table pairs bytes with their exact text and decodes
 * that text back, a 256-byte run covers every byte value, and the refusals are matched by error
 * code. Each result is asserted to hold a value, or an error, before that side of it is read.
 */
#include "src/web/z85.h"
#include "tests/unit/table_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vc::web {
namespace {

using vc::test::PrintTo;

struct EncodeCase {
  const char* name;
  std::vector<uint8_t> data;
  const char* expected;
};

const EncodeCase kEncodeCases[] = {
    // The test vector of ZeroMQ RFC 32.
    {"rfc_hello_world", {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
    {"empty", {}, ""},
    {"zero_group_is_first_digit", {0, 0, 0, 0}, "00000"},
    // 0xFFFFFFFF: checks the most significant digit comes first and nothing wraps.
    {"largest_group", {0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
    // An invoke-key-sized input: 16 bytes give 20 characters.
    {"sixteen_bytes", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "009c61o!#m2NH?C3>iWS"},
};

class Z85EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Z85EncodeTest, EncodesAndDecodesBack) {
  const EncodeCase& c = GetParam();
  auto text = z85_encode(c.data);
  // Tests for a result, not for non-empty text, so the empty row passes here with "".
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, c.expected);
  auto data = z85_decode(*text);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, c.data);
}

// gtest needs row names to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Z85EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         vc::test::CaseName());

TEST(Z85Test, EveryByteValueRoundTrips) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<uint8_t>(255 - i));
  auto text = z85_encode(data);
  ASSERT_TRUE(text);
  // 256 bytes are 64 groups of four, each giving five characters: 64 * 5 = 320.
  ASSERT_EQ(text->size(), 320u);
  EXPECT_EQ(text->find_first_of("\"\\' \t\r\n"), std::string::npos)
      << "Z85 text must need no quoting in JSON, JavaScript or HTTP headers";
  auto back = z85_decode(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

// Three bytes don't fill a group; the encoder must report this, not pad.
TEST(Z85Test, EncodeRefusesLengthNotMultipleOfFour) {
  const std::vector<uint8_t> data{1, 2, 3};
  auto text = z85_encode(data);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), Z85Error::kBadInputLength);
}

struct DecodeErrorCase {
  const char* name;
  const char* text;
  Z85Error expected;
};

// Bad-character rows are five long, so they get past the length rule that stops "Hell". "%nSc0" is
// 0xFFFFFFFF, so "%nSc1" is 2^32, the smallest value that overflows.
const DecodeErrorCase kDecodeErrorCases[] = {
    {"short_group", "Hell", Z85Error::kBadTextLength},
    {"space_not_in_alphabet", "Hell ", Z85Error::kBadCharacter},
    {"quote_not_in_alphabet", "Hell\"", Z85Error::kBadCharacter},
    {"group_above_32_bits", "%nSc1", Z85Error::kOverflow},
    {"largest_digits", "#####", Z85Error::kOverflow},
};

class Z85DecodeErrorTest : public ::testing::TestWithParam<DecodeErrorCase> {};

TEST_P(Z85DecodeErrorTest, RefusesBadText) {
  auto data = z85_decode(GetParam().text);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error(), GetParam().expected);
  EXPECT_FALSE(z85_error_text(data.error()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Z85DecodeErrorTest, ::testing::ValuesIn(kDecodeErrorCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::web
