#include <gtest/gtest.h>

#include <cstring>

#include "Public/data/records/HXImageExtensions.h"
#include "platform/graphics/main_screen.h"
#include "tests/support/test_environment.h"

namespace corvella {
namespace {

using platform::Image;
using platform::PixelFormat;

std::shared_ptr<Image> argb(int width, int height, std::size_t bytesPerRow,
                            std::vector<std::uint32_t> pixels) {
  std::vector<std::uint8_t> bytes(bytesPerRow * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(bytes.data() + y * bytesPerRow, pixels.data() + y * width, width * 4);
  return Image::fromPixels(PixelFormat::ARGB32, width, height, bytesPerRow, bytes);
}

TEST(ImageHash, IsFnv1a64OfThePixelBytesPinnedByFixedVectors) {
  // FNV-1a 64 of the bytes, row by row: the pixel 0xFF336699 is 99 66 33 FF in memory.
  EXPECT_EQ(hx_fnvHash(*argb(1, 1, 4, {0xFF336699})), 0x5953146896dc8de0ull);
  EXPECT_EQ(hx_fnvHash(*argb(1, 1, 4, {0})), 0x4d25767f9dce13f5ull);
  // Padding is not hashed: two rows of two coverage bytes give the bytes 01 02 03 04.
  EXPECT_EQ(hx_fnvHash(*Image::fromPixels(PixelFormat::A8, 2, 2, 4, {1, 2, 0, 0, 3, 4})),
            0xbe7a5e775165785dull);
}

TEST(ImageHash, EqualPixelsHashEquallyAndOneChangedByteDoesNot) {
  std::vector<std::uint32_t> pixels(12 * 7);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0x80000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  const auto image = argb(12, 7, 48, pixels);
  EXPECT_EQ(hx_fnvHash(*image), hx_fnvHash(*argb(12, 7, 48, pixels)));
  EXPECT_EQ(hx_fnvHash(*image), hx_fnvHash(*argb(12, 7, 64, pixels)));  // other row spacing
  EXPECT_EQ(hx_fnvHash(*image), hx_fnvHash(*image->withScale(2.0)));
  for (std::size_t at : {0u, 41u, 83u}) {
    auto changed = pixels;
    changed[at] ^= 0x00000100u;  // one byte of one pixel
    EXPECT_NE(hx_fnvHash(*image), hx_fnvHash(*argb(12, 7, 48, changed))) << at;
  }
}

TEST(BlankImage, EveryByteOfEveryLayoutIsLookedAt) {
  // Each image is blank but for its very last pixel byte, which lies beyond width x
  // height 32-bit words from the start (8-bit rows with padding, 64-bit pixels) or in a
  // row after padding.
  std::vector<std::uint8_t> a8(4 * 3, 0);
  std::vector<std::uint8_t> wide(16 * 2, 0);
  std::vector<std::uint8_t> padded(8 * 2, 0);
  const struct {
    const char* what;
    PixelFormat format;
    int width, height;
    std::size_t bytesPerRow;
    std::vector<std::uint8_t>& bytes;
    std::size_t lastByte;
  } cases[] = {
      {"8-bit", PixelFormat::A8, 3, 3, 4, a8, 4 * 2 + 2},
      {"64-bit", PixelFormat::RGBA64, 2, 2, 16, wide, 16 + 15},
      {"32-bit with padding", PixelFormat::ARGB32, 1, 2, 8, padded, 8 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto blank = Image::fromPixels(c.format, c.width, c.height, c.bytesPerRow, c.bytes);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(hx_isBlankImage(*blank));
    auto bytes = c.bytes;
    bytes[c.lastByte] = 1;
    const auto marked = Image::fromPixels(c.format, c.width, c.height, c.bytesPerRow, bytes);
    EXPECT_FALSE(hx_isBlankImage(*marked));
  }
  EXPECT_FALSE(hx_isBlankImage(*argb(1, 1, 4, {0x00000001})));  // any non-zero byte, even without alpha
}

TEST(TransparentImage, IsBlankAndDrawnAtTheScreensScale) {
  testing::TestEnvironment env;
  platform::MainScreen::setScale(2.0);
  const auto image = hx_transparentImageWithSize({20, 10.5});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->pixelHeight(), 21);
  EXPECT_EQ(image->size(), (platform::Size{20, 10.5}));
  EXPECT_TRUE(hx_isBlankImage(*image));
  EXPECT_EQ(hx_transparentImageWithSize({0, 10}), nullptr);
  EXPECT_EQ(hx_transparentImageWithSize({-5, 10}), nullptr);
}

}  // namespace
}  // namespace corvella
