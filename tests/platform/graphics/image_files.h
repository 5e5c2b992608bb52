#pragma once
// Image files written by the tests themselves, with libpng and libjpeg directly, and the
// surgery that turns a good file into a bad one.
#include <cstdint>
#include <string>
#include <vector>

namespace corvella::testing {

// 8-bit samples, rows packed: 1 (grey), 3 (RGB) or 4 (RGBA, not premultiplied) a pixel.
struct Samples {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> values;
  std::uint8_t at(int x, int y, int channel) const { return values[(y * width + x) * channels + channel]; }
};

std::string writePng(const Samples& samples);
// Quality 100, no chroma subsampling.
std::string writeJpeg(const Samples& samples);

// The PNG with its header's width and height replaced (and the header's CRC made right).
std::string withPngSize(std::string png, std::uint32_t width, std::uint32_t height);
// The JPEG with its frame header's height and width replaced.
std::string withJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height);

}  // namespace corvella::testing
