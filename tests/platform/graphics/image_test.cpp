/*
 * Tests of Image as a container of pixels: which layouts fromPixels accepts, how stored bytes read
 * back as colours, and how pixels relate to points through the scale. Images are built from raw
 * bytes or as transparent ones, then examined through argbPixel, row and bytes. Refused input
 * gives a null image, with the reason in the optional HXError.
 */
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/image_error.h"

namespace corvella::platform {
namespace {

// Lays out 32-bit pixels in the machine's byte order, as ARGB32 expects, so tests can write
// colours as 0xAARRGGBB.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

TEST(Image, KeepsItsLayoutAndZeroesThePaddingOfItsRows) {
  // Two rows of two ARGB32 pixels, 12 bytes apart; the padding carries junk.
  std::vector<std::uint8_t> bytes(24, 0xEE);
  std::memcpy(bytes.data(), words({0xFF112233, 0x80402010}).data(), 8);
  std::memcpy(bytes.data() + 12, words({0x00000000, 0xFFFFFFFF}).data(), 8);
  auto image = Image::fromPixels(PixelFormat::ARGB32, 2, 2, 12, bytes, 2.0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 2);
  EXPECT_EQ(image->bytesPerRow(), 12u);
  EXPECT_EQ(image->size(), (Size{1.0, 1.0}));
  EXPECT_EQ(image->argbPixel(1, 0), 0x80402010u);
  EXPECT_EQ(image->argbPixel(1, 1), 0xFFFFFFFFu);
  // A row gives only its 2 * 4 bytes of pixels, whereas bytes() keeps the full 12-byte stride, so
  // the padding can be checked at 8 to 11 and 20 to 23.
  EXPECT_EQ(image->row(1).size(), 8u);
  ASSERT_EQ(image->bytes().size(), 24u);
  for (std::size_t i : {8u, 9u, 10u, 11u, 20u, 21u, 22u, 23u}) EXPECT_EQ(image->bytes()[i], 0) << i;

  // The last row needs only its pixels.
  bytes.resize(20);
  // 12 bytes for the first row and 8 for the last make 20, so the final padding may be missing.
  EXPECT_NE(Image::fromPixels(PixelFormat::ARGB32, 2, 2, 12, bytes), nullptr);
}

TEST(Image, EveryLayoutReadsAsPremultipliedArgb) {
  auto a8 = Image::fromPixels(PixelFormat::A8, 3, 1, 4, {0x00, 0x80, 0xFF});
  ASSERT_NE(a8, nullptr);
  EXPECT_EQ(a8->argbPixel(1, 0), 0x80000000u);  // black of that coverage

  // Red, green, blue, alpha as 16-bit words. 0x8080 is 0x80 * 257, so it comes down to 8 bits as
  // exactly 0x80 whatever the rounding.
  const std::uint16_t rgba[] = {0x8080, 0x0000, 0xFFFF, 0xFFFF};
  std::vector<std::uint8_t> bytes(8);
  std::memcpy(bytes.data(), rgba, 8);
  auto wide = Image::fromPixels(PixelFormat::RGBA64, 1, 1, 8, bytes);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->argbPixel(0, 0), 0xFF8000FFu);

  auto converted = a8->convertedToARGB32();
  EXPECT_EQ(converted->format(), PixelFormat::ARGB32);
  // The source's padding is not carried over: three pixels of 4 bytes give packed rows of 12.
  EXPECT_EQ(converted->bytesPerRow(), 12u);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(converted->argbPixel(x, 0), a8->argbPixel(x, 0));
}

TEST(Image, BadLayoutsAreRefused) {
  // Every case is meant to break one rule, so that its code can be told apart. The 5-byte rows are
  // long enough for one pixel and 10 bytes are enough for two such rows, leaving only the
  // alignment wrong; 31 bytes are one short of 2 * 16. The two TooLarge cases pass no bytes at
  // all, so the limits must be checked before the byte count, and 40000 x 1 is few pixels, so the
  // side has a limit of its own.
  struct Case {
    const char* what;
    PixelFormat format;
    int width, height;
    std::size_t bytesPerRow, bytes;
    double scale;
    std::int64_t code;
  } cases[] = {
      {"no width", PixelFormat::ARGB32, 0, 1, 0, 0, 1, ImageErrorCode::Empty},
      {"negative height", PixelFormat::ARGB32, 1, -1, 4, 4, 1, ImageErrorCode::Empty},
      {"rows shorter than their pixels", PixelFormat::ARGB32, 2, 1, 4, 8, 1, ImageErrorCode::InvalidArgument},
      {"rows off the word size", PixelFormat::ARGB32, 1, 2, 5, 10, 1, ImageErrorCode::InvalidArgument},
      {"too few bytes", PixelFormat::RGBA64, 2, 2, 16, 31, 1, ImageErrorCode::InvalidArgument},
      {"zero scale", PixelFormat::A8, 1, 1, 1, 1, 0, ImageErrorCode::InvalidArgument},
      {"non-finite scale", PixelFormat::A8, 1, 1, 1, 1, INFINITY, ImageErrorCode::InvalidArgument},
      {"too many pixels", PixelFormat::A8, 16384, 16384, 16384, 0, 1, ImageErrorCode::TooLarge},
      {"too wide", PixelFormat::A8, 40000, 1, 40000, 0, 1, ImageErrorCode::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HXError error;
    EXPECT_EQ(Image::fromPixels(c.format, c.width, c.height, c.bytesPerRow,
                                std::vector<std::uint8_t>(c.bytes), c.scale, &error),
              nullptr);
    EXPECT_EQ(error.domain, HXImageErrorDomain);
    EXPECT_EQ(error.code, c.code);
  }
}

TEST(Image, TransparentImagesCoverTheirPointsAtTheScale) {
  // The points of a 23-pixel image at scale 2.625 give 23.000000000000004 pixels back.
  auto image = Image::transparent({23 / 2.625, 10.2}, 2.625);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 23);
  EXPECT_EQ(image->pixelHeight(), 27);  // 26.775 rounded up
  EXPECT_EQ(image->scale(), 2.625);
  EXPECT_EQ(image->format(), PixelFormat::ARGB32);
  for (auto byte : image->bytes()) ASSERT_EQ(byte, 0);

  // One error is reused for all three calls, so each refusal has to overwrite the code of the one
  // before.
  HXError error;
  EXPECT_EQ(Image::transparent({0, 10}, 1.0, &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::Empty);
  EXPECT_EQ(Image::transparent({1e6, 1e6}, 1.0, &error), nullptr);  // refused, not allocated
  EXPECT_EQ(error.code, ImageErrorCode::TooLarge);
  EXPECT_EQ(Image::transparent({10, 10}, -2.0, &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::InvalidArgument);
}

TEST(Image, WithScaleKeepsThePixelsAndChangesThePoints) {
  auto image = Image::transparent({60, 60}, 1.0);
  // Gives another Image with the same 60 pixels, now 60 / 3 = 20 points a side. The scale follows
  // the same rule as at creation, so 0 is refused.
  auto retina = image->withScale(3.0);
  ASSERT_NE(retina, nullptr);
  EXPECT_EQ(retina->pixelWidth(), 60);
  EXPECT_EQ(retina->size(), (Size{20, 20}));
  EXPECT_EQ(image->withScale(0), nullptr);
}

}  // namespace
}  // namespace corvella::platform
