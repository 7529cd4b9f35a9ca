#include "src/context/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/context/codegen/icon_file.h"
#include "src/context/context.h"

namespace vc::context {
namespace {

// The first image of the committed icons/icon.ico, decoded by gdk-pixbuf (not by the build
// tool's decoder): width, height and packed straight-alpha RGBA rows.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Decoded decode_first_icon_image() {
  std::ifstream in(std::string(VC_ICON_DIR) + "/icon.ico", std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  auto entries = codegen::read_ico(file);
  EXPECT_TRUE(entries && !entries->empty());
  if (!entries || entries->empty()) return {};
  const auto png = entries->front().image;

  g_autoptr(GError) error = nullptr;
  // (transfer full)
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", &error);
  EXPECT_TRUE(loader) << (error ? error->message : "");
  if (!loader) return {};
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error))
      << (error ? error->message : "");
  // (transfer none): owned by the loader.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_TRUE(pixbuf);
  if (!pixbuf) return {};
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(pixbuf), 8);

  Decoded decoded{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < decoded.height; ++y) {
    const guint8* row = pixels + static_cast<size_t>(y) * stride;
    decoded.rgba.insert(decoded.rgba.end(), row, row + decoded.width * 4);
  }
  return decoded;
}

TEST(CompiledInWindowIconTest, IsTheDecodedFirstImageOfTheIconFile) {
  const WindowIcon icon = compiled_in_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.pixels.size(), 4096u);

  const Decoded expected = decode_first_icon_image();
  ASSERT_EQ(expected.width, 32);
  ASSERT_EQ(expected.height, 32);
  // Compared row by row, so a failure names the first row that differs.
  for (int y = 0; y < 32; ++y) {
    const auto row = icon.pixels.subspan(static_cast<size_t>(y) * 128, 128);
    const std::vector<std::uint8_t> compiled(row.begin(), row.end());
    const std::vector<std::uint8_t> decoded(expected.rgba.begin() + y * 128,
                                            expected.rgba.begin() + (y + 1) * 128);
    ASSERT_EQ(compiled, decoded) << "row " << y;
  }
}

TEST(CompiledInWindowIconTest, HasStraightAlpha) {
  // Premultiplied pixels never have a colour sample above their alpha. The icon's anti-aliased
  // rim is translucent teal with a bright green channel, so straight alpha shows there.
  const auto pixels = compiled_in_window_icon().pixels;
  bool above_alpha = false;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const std::uint8_t alpha = pixels[i + 3];
    if (alpha > 0 && alpha < 255 &&
        (pixels[i] > alpha || pixels[i + 1] > alpha || pixels[i + 2] > alpha)) {
      above_alpha = true;
    }
  }
  EXPECT_TRUE(above_alpha);
}

TEST(CompiledInWindowIconTest, ContextRefersToThePixelsInPlace) {
  const Context first = create_context(EmbeddedAssets{}).value();
  const Context second = create_context(EmbeddedAssets{}).value();
  const WindowIcon compiled = compiled_in_window_icon();
  EXPECT_EQ(first.default_window_icon.pixels.data(), compiled.pixels.data());
  EXPECT_EQ(second.default_window_icon.pixels.data(), compiled.pixels.data());
  EXPECT_EQ(first.default_window_icon.pixels.size(), 4096u);
  EXPECT_EQ(first.default_window_icon.width, 32u);
  EXPECT_EQ(first.default_window_icon.height, 32u);
}

}  // namespace
}  // namespace vc::context
