/*
 * Reads ICO directories and PNG chunks with explicit bounds checks, and leaves pixel decoding to
 * libpng. read_ico yields views into its input; such a view can go to read_png_layout, which
 * verifies the chunk structure, or to decode_png_rgba, which produces pixels. Those two are
 * independent, so decoding does not require a layout pass first. Failures travel as a kind plus a
 * detail, which icon_file_error_text joins into one sentence.
 */
#include "src/context/codegen/icon_file.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstring>

namespace vc::context::codegen {
namespace {

using web::fail;
using web::Result;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kIcoHeaderSize = 6;
constexpr size_t kIcoEntrySize = 16;

std::uint16_t little16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit. Bytes 84 03 00 00 give 0x384, or 900.
std::uint32_t little32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// PNG stores its integers high byte first, unlike ICO: 00 00 00 0D gives 13.
std::uint32_t big32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

IconFileError error(IconFileErrorKind kind, std::string detail) {
  return IconFileError{kind, std::move(detail)};
}

}  // namespace

std::string icon_file_error_text(const IconFileError& error) {
  switch (error.kind) {
    case IconFileErrorKind::kTruncated: return "truncated: " + error.detail;
    case IconFileErrorKind::kNotIcon: return "not an ICO file: " + error.detail;
    case IconFileErrorKind::kImageOutOfBounds: return error.detail + " lies outside the file";
    case IconFileErrorKind::kNotPng: return "not a PNG image: " + error.detail;
    case IconFileErrorKind::kBadChunk: return "bad PNG chunk: " + error.detail;
    case IconFileErrorKind::kDecodeFailed: return "PNG decoding failed: " + error.detail;
  }
  // Reached only by a value outside the enumerators, since each listed kind returns above.
  return error.detail;
}

Result<std::vector<IcoEntry>, IconFileError> read_ico(std::span<const std::uint8_t> file) {
  if (file.size() < kIcoHeaderSize) {
    return fail(error(IconFileErrorKind::kTruncated, "ICO header"));
  }
  if (little16(&file[0]) != 0 || little16(&file[2]) != 1) {
    return fail(error(IconFileErrorKind::kNotIcon, "reserved must be 0 and type 1 (icon)"));
  }
  const size_t count = little16(&file[4]);
  // The count has 16 bits, so the product stays near one megabyte and cannot overflow. Three
  // entries need 6 + 3 * 16 = 54 bytes. A count of 0 passes and yields an empty list, which
  // callers must check before taking the first image.
  if (file.size() < kIcoHeaderSize + count * kIcoEntrySize) {
    return fail(error(IconFileErrorKind::kTruncated, "ICO directory of " +
                                                         std::to_string(count) + " entries"));
  }
  std::vector<IcoEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const std::uint8_t* raw = &file[kIcoHeaderSize + i * kIcoEntrySize];
    const std::uint32_t size = little32(raw + 8);
    // Only the end of the range is checked: offset 900 with 120 bytes fails in a 1000-byte file,
    // while 100 bytes fit exactly. An empty image, or one overlapping another, is accepted.
    const std::uint32_t offset = little32(raw + 12);
    // Compared in 64 bits, so offset + size cannot wrap.
    if (static_cast<std::uint64_t>(offset) + size > file.size()) {
      return fail(error(IconFileErrorKind::kImageOutOfBounds,
                        "ICO entry " + std::to_string(i + 1) + " (offset " +
                            std::to_string(offset) + ", " + std::to_string(size) +
                            " bytes, file " + std::to_string(file.size()) + " bytes)"));
    }
    entries.push_back(IcoEntry{.width_field = raw[0],
                               .height_field = raw[1],
                               .colour_count = raw[2],
                               .planes = little16(raw + 4),
                               .bits_per_pixel = little16(raw + 6),
                               .image = file.subspan(offset, size)});
  }
  return entries;
}

Result<PngLayout, IconFileError> read_png_layout(std::span<const std::uint8_t> png) {
  // The size test comes first so that memcmp never reads past a short input.
  if (png.size() < kPngSignature.size() ||
      std::memcmp(png.data(), kPngSignature.data(), kPngSignature.size()) != 0) {
    return fail(error(IconFileErrorKind::kNotPng, "no PNG signature"));
  }
  PngLayout layout;
  size_t pos = kPngSignature.size();
  // Each chunk: 4-byte length, 4-byte type, the data, and a CRC over type and data.
  while (layout.chunk_types.empty() || layout.chunk_types.back() != "IEND") {
    // pos never passes the end, so the subtraction cannot wrap. Twelve bytes are the length, type
    // and CRC of a chunk without data. A file that lacks IEND ends up failing here once its chunks
    // run out.
    if (png.size() - pos < 12) {
      return fail(error(IconFileErrorKind::kTruncated, "PNG chunk header"));
    }
    const std::uint32_t length = big32(&png[pos]);
    // Subtracting from what remains, rather than adding length to pos, keeps a huge length from
    // wrapping. In a 100-byte file at pos 33, at most 55 data bytes fit.
    if (png.size() - pos - 12 < length) {
      return fail(error(IconFileErrorKind::kTruncated, "PNG chunk of " + std::to_string(length) +
                                                           " bytes"));
    }
    const std::uint8_t* type = &png[pos + 4];
    const std::uint8_t* data = type + 4;
    std::string name(reinterpret_cast<const char*>(type), 4);
    // The CRC starts at the type, hence 4 + length; the length field itself is not covered.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
    if (crc != big32(data + length)) {
      return fail(error(IconFileErrorKind::kBadChunk, "CRC mismatch in " + name));
    }
    // An empty list marks the first chunk. Its length must be checked before the fields are read,
    // because data[12] is the last of the 13 bytes.
    if (layout.chunk_types.empty()) {
      if (name != "IHDR" || length != 13) {
        return fail(error(IconFileErrorKind::kBadChunk, "the first chunk must be a 13-byte IHDR"));
      }
      layout.width = big32(data);
      layout.height = big32(data + 4);
      layout.bit_depth = data[8];
      layout.colour_type = data[9];
      layout.interlace = data[12];
    }
    layout.chunk_types.push_back(std::move(name));
    // Moves past the whole chunk: after the signature and a 13-byte IHDR, pos is 8 + 12 + 13 = 33.
    pos += 12 + length;
  }
  return layout;
}

Result<RgbaImage, IconFileError> decode_png_rgba(std::span<const std::uint8_t> png) {
  // libpng's simplified API: PNG_FORMAT_RGBA gives 8-bit sRGB with straight (not premultiplied)
  // alpha, whatever the file's colour type.
  png_image image;
  // libpng requires the structure zeroed and its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return fail(error(IconFileErrorKind::kDecodeFailed, image.message));
  }
  // Must follow the begin call, which fills in the file's own format, and precede PNG_IMAGE_SIZE,
  // which depends on it: 32 x 32 in RGBA takes 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means tightly packed rows, matching the buffer size. No background is needed
  // because alpha is kept, and no colour map because the output is not indexed.
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return fail(error(IconFileErrorKind::kDecodeFailed, message));
  }
  return decoded;
}

}  // namespace vc::context::codegen
