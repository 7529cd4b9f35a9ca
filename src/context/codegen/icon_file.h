// Reading the icon file at build time: the ICO container's directory, the chunk layout of the PNG
// images inside it, and decoding one of them to RGBA pixels. Used by the build tool that compiles
// the default window icon into the program (embed_window_icon.cpp) and by the tests that check
// icons/icon.ico; the program itself never links it.
//
// ICO: a 6-byte header (reserved 0, type 1, image count) and a 16-byte directory entry per image
// (width, height, colour count, reserved, planes, bits per pixel, byte count, offset), all
// little-endian; width and height 0 stand for 256. Only PNG images are decoded (libpng); BMP
// images, which older ICO files use, are reported as not PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/web/result.h"

namespace vc::context::codegen {

enum class IconFileErrorKind {
  kTruncated,         // the data ends inside a header, directory entry or chunk
  kNotIcon,           // the ICO header's reserved or type field is wrong
  kImageOutOfBounds,  // a directory entry points outside the file
  kNotPng,            // the image does not start with the PNG signature
  kBadChunk,          // a PNG chunk's CRC is wrong, or IHDR is missing or malformed
  kDecodeFailed,      // libpng could not decode the image
};

struct IconFileError {
  IconFileErrorKind kind;
  std::string detail;  // which entry or chunk, and what was found
};

// The error's text, e.g. "ICO entry 3 (offset 900, 120 bytes, file 1000 bytes) lies outside the
// file".
std::string icon_file_error_text(const IconFileError& error);

// One image of an ICO file, as its directory entry describes it.
struct IcoEntry {
  std::uint8_t width_field = 0;   // as stored: 0 means 256
  std::uint8_t height_field = 0;  // as stored: 0 means 256
  std::uint8_t colour_count = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::span<const std::uint8_t> image;  // the image's bytes, inside the file's buffer

  std::uint32_t width() const { return width_field == 0 ? 256u : width_field; }
  std::uint32_t height() const { return height_field == 0 ? 256u : height_field; }
};

// The directory of an ICO file, in file order. The spans point into `file`, which must outlive
// them. Fails if the header is not an icon's or an entry lies outside the file.
web::Result<std::vector<IcoEntry>, IconFileError> read_ico(std::span<const std::uint8_t> file);

// What a PNG file's chunks say: the IHDR fields and the type of every chunk in order.
struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;  // 6: red, green, blue, alpha
  std::uint8_t interlace = 0;    // 0: none, 1: Adam7
  std::vector<std::string> chunk_types;
};

// Walks the chunks of a PNG file and checks each CRC; stops after IEND. Fails on a missing
// signature, a truncated or corrupt chunk, or a first chunk that is not a 13-byte IHDR.
web::Result<PngLayout, IconFileError> read_png_layout(std::span<const std::uint8_t> png);

// A decoded image: width * height * 4 bytes of straight-alpha RGBA, rows top down.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes a PNG file of any colour type to 8-bit straight-alpha RGBA with libpng.
web::Result<RgbaImage, IconFileError> decode_png_rgba(std::span<const std::uint8_t> png);

}  // namespace vc::context::codegen
