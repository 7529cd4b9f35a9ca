// Build tool: decodes the first image of the icon file into the default window icon's pixels and
// writes them as a C++ source file with a constant array, so the program carries the decoded
// pixels in read-only data and neither reads nor decodes an image at run time.
//
//   embed_window_icon icons/icon.ico <build>/generated/context/compiled_in_window_icon.cpp
//
// Fails (exit 1, with the reason on stderr) unless the first image is a 32 x 32 PNG: the window
// icon is fixed at that size.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "src/context/codegen/icon_file.h"

namespace {

using vc::context::codegen::decode_png_rgba;
using vc::context::codegen::icon_file_error_text;
using vc::context::codegen::read_ico;

constexpr std::uint32_t kIconSize = 32;

int failure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "embed_window_icon: %s: %s\n", path.c_str(), reason.c_str());
  return 1;
}

std::string source_file(const std::vector<std::uint8_t>& pixels) {
  std::ostringstream out;
  out << "// Generated at build time by src/context/codegen/embed_window_icon.cpp from the first\n"
         "// image of icons/icon.ico. Do not edit: change the icon and rebuild.\n"
         "#include \"src/context/window_icon.h\"\n\n"
         "namespace vc::context {\n"
         "namespace {\n\n"
         "// 32 x 32 straight-alpha RGBA, rows top down.\n"
         "constexpr std::uint8_t kPixels["
      << pixels.size() << "] = {\n";
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < pixels.size(); ++i) {
    out << (i % 16 == 0 ? "    " : " ") << "0x" << kHex[pixels[i] >> 4] << kHex[pixels[i] & 15]
        << ',' << (i % 16 == 15 ? "\n" : "");
  }
  out << "};\n\n"
         "}  // namespace\n\n"
         "WindowIcon compiled_in_window_icon() {\n"
         "  return WindowIcon{.pixels = kPixels, .width = "
      << kIconSize << ", .height = " << kIconSize
      << "};\n"
         "}\n\n"
         "}  // namespace vc::context\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_window_icon ICON.ico OUTPUT.cpp\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::ifstream file(input, std::ios::binary);
  if (!file) return failure(input, "cannot read");
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());

  auto entries = read_ico(bytes);
  if (!entries) return failure(input, icon_file_error_text(entries.error()));
  if (entries->empty()) return failure(input, "holds no image");
  auto image = decode_png_rgba(entries->front().image);
  if (!image) return failure(input, "first image: " + icon_file_error_text(image.error()));
  if (image->width != kIconSize || image->height != kIconSize) {
    return failure(input, "first image is " + std::to_string(image->width) + " x " +
                              std::to_string(image->height) + ", the window icon must be 32 x 32");
  }

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << source_file(image->pixels);
  if (!out.flush()) return failure(output, "cannot write");
  return 0;
}
