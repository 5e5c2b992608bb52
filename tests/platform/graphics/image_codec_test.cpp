/*
 * Checks image decoding and PNG encoding against pictures generated on the spot. Helpers make
 * plain samples, the test support turns them into PNG or JPEG bytes, and decoded pixels are
 * compared with the premultiplied samples, exactly for PNG and within a tolerance for JPEG colour.
 * Broken inputs are derived from good files by cutting them or rewriting their claimed size, and
 * each must give a null image with a fitting error. One test also watches the peak memory, to show
 * that a refusal comes before the pixels take up space.
 */
#include "platform/graphics/image_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/graphics/image_error.h"
#include "platform/graphics/png_codec.h"
#include "tests/platform/graphics/image_files.h"
#include "tests/support/temp_dir.h"

namespace corvella::platform {
namespace {

using testing::Samples;

// A premultiplied 0xAARRGGBB value from plain 8-bit samples, as the layout defines it.
std::uint32_t premultiplied(int r, int g, int b, int a) {
  // Rounds to the nearest value: 128 at alpha 127 is 63.75 and becomes 64, where cutting off would
  // give 63. With both inputs at most 255 the result fits a byte and cannot spill into the channel
  // above. At alpha 0 every colour becomes 0.
  auto p = [a](int c) { return static_cast<std::uint32_t>(std::lround(c * a / 255.0)); };
  return static_cast<std::uint32_t>(a) << 24 | p(r) << 16 | p(g) << 8 | p(b);
}

// Shift 24 picks alpha, 16 red, 8 green and 0 blue.
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

Samples greyRamp(int width, int height) {
  Samples s{width, height, 1, {}};
  // The unequal steps of 37 and 11 make rows and columns differ, so swapping x and y would show.
  // At 9 x 9 the values also wrap, from 222 at x 6 to 3 at x 7 in the first row, which gives the
  // JPEG test hard edges.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.values.push_back(static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
  return s;
}

// Every alpha from 0 to 255 turns up, with colours that differ from pixel to pixel.
Samples translucentNoise(int width, int height) {
  Samples s{width, height, 4, {}};
  std::uint32_t seed = 12345;
  for (int i = 0; i < width * height * 4; ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same noise in every run. The samples
    // are taken from bit 16 upwards because the lowest bits of such a generator repeat after very
    // few steps.
    seed = seed * 1103515245 + 12345;
    // Every fourth sample is the alpha and takes the pixel's index modulo 256. A full set of
    // alphas therefore needs at least 256 pixels, as in 16 x 16, where each occurs once.
    s.values.push_back(static_cast<std::uint8_t>(i % 4 == 3 ? (i / 4) % 256 : seed >> 16));
  }
  return s;
}

Samples colourGradient(int width, int height) {
  Samples s{width, height, 3, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Gentle slopes, which JPEG keeps closely. The formulas stay within a byte up to 27 columns
      // and 21 rows: x 26 gives 248 and y 20 gives 0. A larger picture would wrap and put hard
      // edges into the gradient.
      s.values.push_back(static_cast<std::uint8_t>(40 + x * 8));
      s.values.push_back(static_cast<std::uint8_t>(200 - y * 10));
      s.values.push_back(static_cast<std::uint8_t>(100 + (x + y) * 3));
    }
  return s;
}

TEST(ImageCodec, DecodesPngFilesOfEveryKindIntoPremultipliedPixels) {
  testing::TempDir dir;
  const Samples grey = greyRamp(5, 3);  // rows of 5 bytes in the file
  const Samples alpha = translucentNoise(16, 16);
  auto greyImage = decodeImageFile(dir.write("grey.png", testing::writePng(grey)), 2.0);
  auto alphaImage = decodeImageFile(dir.write("alpha.png", testing::writePng(alpha)));
  ASSERT_NE(greyImage, nullptr);
  ASSERT_NE(alphaImage, nullptr);

  EXPECT_EQ(greyImage->format(), PixelFormat::ARGB32);
  EXPECT_EQ(greyImage->pixelWidth(), 5);
  EXPECT_EQ(greyImage->scale(), 2.0);
  // The size is in points, pixels divided by the scale: 5 / 2 and 3 / 2.
  EXPECT_EQ(greyImage->size(), (Size{2.5, 1.5}));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const int v = grey.at(x, y, 0);
      ASSERT_EQ(greyImage->argbPixel(x, y), premultiplied(v, v, v, 255)) << x << "," << y;
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(alphaImage->argbPixel(x, y),
                premultiplied(alpha.at(x, y, 0), alpha.at(x, y, 1), alpha.at(x, y, 2), alpha.at(x, y, 3)))
          << x << "," << y;
}

TEST(ImageCodec, DecodesJpegFilesOfOddSizesCloseToWhatWasWritten) {
  testing::TempDir dir;
  const Samples colour = colourGradient(13, 7);  // not a whole number of 8 x 8 blocks
  const Samples grey = greyRamp(9, 9);
  auto colourImage = decodeImageFile(dir.write("colour.jpg", testing::writeJpeg(colour)));
  auto greyImage = decodeImageFile(dir.write("grey.jpg", testing::writeJpeg(grey)));
  ASSERT_NE(colourImage, nullptr);
  ASSERT_NE(greyImage, nullptr);
  EXPECT_EQ(colourImage->pixelWidth(), 13);
  EXPECT_EQ(colourImage->pixelHeight(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint32_t p = colourImage->argbPixel(x, y);
      ASSERT_EQ(channel(p, 24), 255);
      ASSERT_NEAR(channel(p, 16), colour.at(x, y, 0), 4) << x << "," << y;
      ASSERT_NEAR(channel(p, 8), colour.at(x, y, 1), 4) << x << "," << y;
      ASSERT_NEAR(channel(p, 0), colour.at(x, y, 2), 4) << x << "," << y;
    }
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const std::uint32_t p = greyImage->argbPixel(x, y);
      ASSERT_EQ(channel(p, 24), 255);
      ASSERT_NEAR(channel(p, 16), grey.at(x, y, 0), 4);
      // The grey level may be off by JPEG loss, but one stored channel feeds all three colours, so
      // they must be exactly equal.
      ASSERT_EQ(channel(p, 16), channel(p, 8));
      ASSERT_EQ(channel(p, 16), channel(p, 0));
    }
}

TEST(ImageCodec, PngEncodingRoundTripsEveryLayoutToEqualPixels) {
  // ARGB32 rows with 8 bytes of padding, every alpha with colour up to it.
  const int width = 5, height = 52;
  const std::size_t stride = width * 4 + 8;
  std::vector<std::uint8_t> bytes(stride * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // 5 x 52 is 260 pixels, just enough for each alpha from 0 to 255 to occur. The padding bytes
      // stay 0 and must not turn up as pixels.
      const int a = (y * width + x) % 256;
      const std::uint32_t word = premultiplied(255, 128, 7, a);
      // Copied as a whole word in the machine's own byte order. memcpy is used because a byte
      // buffer should not be written through a pointer to a 32-bit type.
      std::memcpy(bytes.data() + y * stride + x * 4, &word, 4);
    }
  // Two pixels of four 16-bit channels: the first has its colours below its alpha of 0x4444, as
  // premultiplied data requires, and the second is fully clear.
  const std::uint16_t wide[] = {0x1111, 0x2222, 0x3333, 0x4444, 0, 0, 0, 0};
  std::vector<std::uint8_t> wideBytes(sizeof wide);
  std::memcpy(wideBytes.data(), wide, sizeof wide);
  // The A8 image has only 7 bytes for two rows with a stride of 4: the last row may end after its
  // 3 pixels, without padding.
  const std::shared_ptr<Image> images[] = {
      Image::fromPixels(PixelFormat::ARGB32, width, height, stride, bytes),
      Image::fromPixels(PixelFormat::A8, 3, 2, 4, {0, 1, 255, 0, 128, 64, 7}),
      Image::fromPixels(PixelFormat::RGBA64, 2, 1, 16, wideBytes),
  };
  for (const auto& image : images) {
    ASSERT_NE(image, nullptr);
    HXError error;
    const auto png = encodePng(*image, &error);
    ASSERT_TRUE(png) << error.description();
    const auto back = decodeImage(*png);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->pixelWidth(), image->pixelWidth());
    ASSERT_EQ(back->pixelHeight(), image->pixelHeight());
    // PNG stores plain colour, so encoding divides by the alpha and decoding multiplies again, and
    // both roundings together must return the same value. For example, 64 at alpha 127 is about
    // 128.5 in plain colour, and 128 and 129 both come back as 64.
    for (int y = 0; y < image->pixelHeight(); ++y)
      for (int x = 0; x < image->pixelWidth(); ++x)
        ASSERT_EQ(back->argbPixel(x, y), image->argbPixel(x, y)) << x << "," << y;
  }
}

// 44 bytes: the signature, a header of 8192 x 8192 RGBA pixels, and an image data chunk
// that claims 2 GiB - 16 bytes and holds three.
std::string pngClaimingAHugeChunk() {
  const std::string header = testing::withPngSize(testing::writePng(translucentNoise(2, 2)), 8192, 8192);
  // The first 33 bytes are the 8-byte signature and the 25-byte header chunk. The explicit length
  // of 11 is needed because the data ends in a zero byte, at which a plain C string would stop.
  return header.substr(0, 33) + std::string("\x7F\xFF\xFF\xF0IDAT\x78\x9C\x00", 11);
}

struct BadInput {
  const char* what;
  std::string bytes;
  std::int64_t code;
};

std::vector<BadInput> badInputs() {
  const std::string png = testing::writePng(translucentNoise(64, 64));
  const std::string jpeg = testing::writeJpeg(colourGradient(24, 16));
  // Bytes of no known format give NotAnImage, and a recognised start with broken contents gives
  // Corrupt. TooLarge comes from the claimed size: 9000 x 9000 is 81 million pixels. The
  // huge-chunk PNG claims 8192 x 8192, about 67 million, and is Corrupt instead, so its claimed
  // size is not what refuses it.
  return {
      {"no bytes", "", ImageErrorCode::NotAnImage},
      {"text", "<html>not found</html>", ImageErrorCode::NotAnImage},
      {"PNG signature alone", png.substr(0, 8), ImageErrorCode::Corrupt},
      {"PNG cut in half", png.substr(0, png.size() / 2), ImageErrorCode::Corrupt},
      // The end chunk (12 bytes) and the last byte of the image data's checksum are missing.
      {"PNG cut in its last data chunk", png.substr(0, png.size() - 13), ImageErrorCode::Corrupt},
      {"PNG with damaged data", png.substr(0, 100) + std::string(png.size() - 100, 'x'),
       ImageErrorCode::Corrupt},
      {"PNG of width 0", testing::withPngSize(png, 0, 64), ImageErrorCode::Corrupt},
      {"PNG claiming 100000 x 100000", testing::withPngSize(png, 100000, 100000), ImageErrorCode::TooLarge},
      {"PNG claiming 30000 x 30000", testing::withPngSize(png, 30000, 30000), ImageErrorCode::TooLarge},
      {"PNG claiming 2^31 - 1 wide", testing::withPngSize(png, 0x7FFFFFFF, 1), ImageErrorCode::Corrupt},
      {"JPEG start alone", jpeg.substr(0, 3), ImageErrorCode::Corrupt},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), ImageErrorCode::Corrupt},
      {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), ImageErrorCode::Corrupt},
      {"JPEG of height 0", testing::withJpegSize(jpeg, 24, 0), ImageErrorCode::Corrupt},
      {"JPEG claiming 65000 x 65000", testing::withJpegSize(jpeg, 65000, 65000), ImageErrorCode::TooLarge},
      {"JPEG claiming 9000 x 9000", testing::withJpegSize(jpeg, 9000, 9000), ImageErrorCode::TooLarge},
      // The image data after the start of scan stops at half, and the end-of-image marker
      // follows at once.
      {"JPEG whose image data stops early before its end marker",
       jpeg.substr(0, (jpeg.find("\xFF\xDA") + jpeg.size()) / 2) + "\xFF\xD9", ImageErrorCode::Corrupt},
      {"PNG whose chunk claims 2 GiB", pngClaimingAHugeChunk(), ImageErrorCode::Corrupt},
      {"PNG not starting with its header", png.substr(0, 8) + png.substr(33), ImageErrorCode::Corrupt},
  };
}

// The growth of the process's peak resident memory, in KiB, while `work` runs: Linux sets
// the peak back to the present size when "5" is written to clear_refs.
std::int64_t peakResidentGrowthKiB(const std::function<void()>& work) {
  // The line reads like "VmHWM:   1234 kB". Cutting 6 characters removes the label, and stoll
  // skips the blanks and stops at the unit.
  auto peak = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmHWM:")) return std::int64_t{std::stoll(line.substr(6))};
    return std::int64_t{-1};
  };
  // The temporary stream is flushed and closed at the end of this statement, so the peak is set
  // back before it is read below.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::int64_t before = peak();
  work();
  return peak() - before;
}

TEST(ImageCodec, APngIsRefusedFromItsChunksBeforeMemoryIsTakenForItsPixels) {
  // Each claims 8192 x 8192 pixels (256 MiB decoded) with next to no image data.
  const std::string png = testing::writePng(translucentNoise(64, 64));
  const std::string inputs[] = {pngClaimingAHugeChunk(), testing::withPngSize(png, 8192, 8192)};
  for (const auto& input : inputs) {
    HXError error;
    std::shared_ptr<Image> image;
    const auto growth = peakResidentGrowthKiB([&] { image = decodeImage(input, 1.0, &error); });
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(error.code, ImageErrorCode::Corrupt) << error.description();
    // 16 MiB leaves the decoder room for its working memory, yet is a sixteenth of the decoded
    // size. Resident memory counts only pages that were touched, so this catches a pixel buffer
    // that is filled, not one that is merely reserved.
    EXPECT_LT(growth, 16 * 1024) << error.description();
  }
}

TEST(ImageCodec, BadInputGivesNoImageAndAnError) {
  for (const auto& input : badInputs()) {
    SCOPED_TRACE(input.what);
    // A fresh error for each input, so that a code left from the one before cannot satisfy the
    // checks.
    HXError error;
    EXPECT_EQ(decodeImage(input.bytes, 1.0, &error), nullptr);
    EXPECT_EQ(error.domain, HXImageErrorDomain);
    EXPECT_EQ(error.code, input.code) << error.description();
  }
  // The PNG decoder called directly reads nothing past bytes that are not even a signature.
  HXError error;
  EXPECT_EQ(decodePng(kPngSignature.substr(0, 3), 1.0, &error), nullptr);
  // Called directly, the decoder reports Corrupt, where decodeImage answers NotAnImage for bytes
  // of no known format.
  EXPECT_EQ(error.code, ImageErrorCode::Corrupt) << error.description();
}

TEST(ImageCodec, FilesThatCannotBeReadOrAreTooLargeAreRefused) {
  testing::TempDir dir;
  HXError error;
  EXPECT_EQ(decodeImageFile(dir / "missing.png", 1.0, &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::Unreadable);

  EXPECT_EQ(decodeImageFile(dir.path(), 1.0, &error), nullptr);
  EXPECT_EQ(error.domain, HXImageErrorDomain);

  // A sparse file just over the limit is refused before it is read.
  const auto huge = dir.write("huge.png", "\x89PNG\r\n\x1a\n");
  // The file begins with a valid PNG signature and is one byte over the limit, so its length is
  // what must refuse it.
  std::filesystem::resize_file(huge, kMaxImageFileBytes + 1);
  EXPECT_EQ(decodeImageFile(huge, 1.0, &error), nullptr);
  EXPECT_EQ(error.code, ImageErrorCode::TooLarge);
}

}  // namespace
}  // namespace corvella::platform
