#include "src/context/codegen/icon_file.h"
#include "tests/unit/table_cases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc::context::codegen {
namespace {

using vc::test::PrintTo;

using ::testing::ElementsAre;

// The committed icon files, from the source tree (VC_ICON_DIR is its icons/ folder).
std::vector<std::uint8_t> read_icon_file(const std::string& name) {
  std::ifstream file(std::string(VC_ICON_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The PNG properties every shipped image must have: 8-bit RGBA, no interlacing, and no chunk but
// the header, one image data chunk and the end marker.
void expect_plain_rgba_png(std::span<const std::uint8_t> png, std::uint32_t size) {
  auto layout = read_png_layout(png);
  ASSERT_TRUE(layout) << icon_file_error_text(layout.error());
  EXPECT_EQ(layout->width, size);
  EXPECT_EQ(layout->height, size);
  EXPECT_EQ(layout->bit_depth, 8);
  EXPECT_EQ(layout->colour_type, 6);
  EXPECT_EQ(layout->interlace, 0);
  EXPECT_THAT(layout->chunk_types, ElementsAre("IHDR", "IDAT", "IEND"));
  auto decoded = decode_png_rgba(png);
  ASSERT_TRUE(decoded) << icon_file_error_text(decoded.error());
  EXPECT_EQ(decoded->pixels.size(), size_t{size} * size * 4);
}

TEST(ShippedIconFileTest, HoldsSixPlainPngImagesWithTheThirtyTwoFirst) {
  const std::vector<std::uint8_t> file = read_icon_file("icon.ico");
  auto entries = read_ico(file);
  ASSERT_TRUE(entries) << icon_file_error_text(entries.error());
  ASSERT_EQ(entries->size(), 6u);
  // The directory's one-byte width and height fields: 256 is recorded as 0.
  const std::uint8_t kFields[] = {32, 16, 24, 48, 64, 0};
  const std::uint32_t kSizes[] = {32, 16, 24, 48, 64, 256};
  for (size_t i = 0; i < entries->size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const IcoEntry& entry = (*entries)[i];
    EXPECT_EQ(entry.width_field, kFields[i]);
    EXPECT_EQ(entry.height_field, kFields[i]);
    EXPECT_EQ(entry.width(), kSizes[i]);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    expect_plain_rgba_png(entry.image, kSizes[i]);
  }
  // The images follow the directory back to back and fill the file: nothing else is carried.
  size_t end = 6 + 16 * entries->size();
  for (const IcoEntry& entry : *entries) {
    EXPECT_EQ(entry.image.data(), file.data() + end);
    end += entry.image.size();
  }
  EXPECT_EQ(end, file.size());
}

struct PackagingPng {
  const char* name;
  const char* file;
  std::uint32_t size;
};

const PackagingPng kPackagingPngs[] = {
    {"png_32", "32x32.png", 32},
    {"png_128", "128x128.png", 128},
    {"png_128_at_2x", "128x128@2x.png", 256},
    {"png_512", "icon.png", 512},
};

class PackagingPngTest : public ::testing::TestWithParam<PackagingPng> {};

TEST_P(PackagingPngTest, IsAPlainRgbaPngOfItsSize) {
  expect_plain_rgba_png(read_icon_file(GetParam().file), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Table, PackagingPngTest, ::testing::ValuesIn(kPackagingPngs),
                         vc::test::CaseName());

// Damaged inputs: the reader must stop with the right error instead of reading past the data.
std::vector<std::uint8_t> ico_header(std::uint16_t type, std::uint16_t count) {
  return {0, 0, static_cast<std::uint8_t>(type), 0, static_cast<std::uint8_t>(count), 0};
}

std::vector<std::uint8_t> one_entry_ico(std::uint32_t size, std::uint32_t offset) {
  std::vector<std::uint8_t> file = ico_header(1, 1);
  const std::uint8_t entry[16] = {16, 16, 0, 0, 1, 0, 32, 0,
                                  static_cast<std::uint8_t>(size),
                                  static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size >> 16),
                                  static_cast<std::uint8_t>(size >> 24),
                                  static_cast<std::uint8_t>(offset),
                                  static_cast<std::uint8_t>(offset >> 8),
                                  static_cast<std::uint8_t>(offset >> 16),
                                  static_cast<std::uint8_t>(offset >> 24)};
  file.insert(file.end(), std::begin(entry), std::end(entry));
  file.resize(file.size() + 4, 0xAB);  // 4 bytes of image data at offset 22
  return file;
}

struct DamagedIco {
  const char* name;
  std::vector<std::uint8_t> file;
  IconFileErrorKind expected;
};

const DamagedIco kDamagedIcos[] = {
    {"empty", {}, IconFileErrorKind::kTruncated},
    {"cursor_type", ico_header(2, 0), IconFileErrorKind::kNotIcon},
    {"directory_cut_short", ico_header(1, 2), IconFileErrorKind::kTruncated},
    {"image_past_the_end", one_entry_ico(5, 22), IconFileErrorKind::kImageOutOfBounds},
    // offset + size wraps to 21 in 32 bits, which would look in range.
    {"offset_plus_size_wraps", one_entry_ico(0xFFFFFFFF, 22), IconFileErrorKind::kImageOutOfBounds},
};

class DamagedIcoTest : public ::testing::TestWithParam<DamagedIco> {};

TEST_P(DamagedIcoTest, IsRefused) {
  auto entries = read_ico(GetParam().file);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().kind, GetParam().expected) << icon_file_error_text(entries.error());
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedIcoTest, ::testing::ValuesIn(kDamagedIcos),
                         vc::test::CaseName());

TEST(DamagedIcoTest, ImageAtTheVeryEndIsAccepted) {
  const std::vector<std::uint8_t> file = one_entry_ico(4, 22);  // the entries point into it
  auto entries = read_ico(file);
  ASSERT_TRUE(entries);
  EXPECT_THAT(std::vector<std::uint8_t>(entries->at(0).image.begin(), entries->at(0).image.end()),
              ElementsAre(0xAB, 0xAB, 0xAB, 0xAB));
}

// Damaged copies of the shipped 32 x 32 PNG.
struct DamagedPng {
  const char* name;
  size_t keep;     // bytes kept from the start (0: all)
  size_t flip_at;  // byte whose bits are flipped (0: none)
  IconFileErrorKind expected;
};

const DamagedPng kDamagedPngs[] = {
    {"no_signature", 0, 1, IconFileErrorKind::kNotPng},
    {"ihdr_crc_broken", 0, 8 + 8 + 3, IconFileErrorKind::kBadChunk},  // a byte of the width
    {"cut_inside_a_chunk", 40, 0, IconFileErrorKind::kTruncated},
};

class DamagedPngTest : public ::testing::TestWithParam<DamagedPng> {};

TEST_P(DamagedPngTest, LayoutIsRefusedAndDecodingFails) {
  std::vector<std::uint8_t> png = read_icon_file("32x32.png");
  if (GetParam().keep) png.resize(GetParam().keep);
  if (GetParam().flip_at) png[GetParam().flip_at] ^= 0xFF;
  auto layout = read_png_layout(png);
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error().kind, GetParam().expected) << icon_file_error_text(layout.error());
  auto decoded = decode_png_rgba(png);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, IconFileErrorKind::kDecodeFailed);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPngTest, ::testing::ValuesIn(kDamagedPngs),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::context::codegen
