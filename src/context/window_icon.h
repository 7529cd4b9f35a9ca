// The default window icon: a 32 x 32 RGBA image compiled into the program from the first image of
// icons/icon.ico. The build decodes that PNG (src/context/codegen/) into a constant array, so no
// file is read and nothing is decoded at run time.
#pragma once

#include <cstdint>
#include <span>

namespace vc::context {

// An RGBA image as a window icon: 8-bit red, green, blue and alpha in that order, alpha not
// premultiplied, rows from the top down with no padding between them. The pixels are borrowed:
// whoever makes the record keeps them alive (the compiled-in icon lives in read-only data for the
// life of the process). A usable icon holds exactly width * height * 4 bytes; window creation
// checks that.
struct WindowIcon {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The compiled-in default window icon: 32 x 32, 4096 bytes, referenced in place (every call
// returns the same pixels). Defined in a source file generated at build time.
WindowIcon compiled_in_window_icon();

}  // namespace vc::context
