/*
 * Encodes raw samples as PNG or JPEG in memory and patches the size fields of finished files. The
 * writers hand packed rows to libpng and libjpeg and return the file as a string. The with...Size
 * functions take such a string by value and overwrite header bytes at their place, so the
 * compressed data no longer matches the stated size.
 */
#include "tests/platform/graphics/image_files.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <stdexcept>

namespace corvella::testing {

namespace {

// CRC-32 of PNG chunks (ISO 3309), bit by bit.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Read as unsigned: a sign-extended byte such as 0xFF would flip the upper 24 bits of the CRC
  // too.
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The highest byte goes first: 0x01020304 is stored as 01 02 03 04. The four bytes must already
  // exist, as nothing is appended.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

std::string writePng(const Samples& samples) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(samples.width);
  image.height = static_cast<png_uint_32>(samples.height);
  image.format = samples.channels == 1   ? PNG_FORMAT_GRAY
                 : samples.channels == 3 ? PNG_FORMAT_RGB
                                         : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A libpng macro that takes the variables themselves and runs the writer without a buffer,
  // leaving the needed byte count in size. The row stride of 0 means tightly packed rows.
  if (!png_image_write_get_memory_size(image, size, 0, samples.values.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, samples.values.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  png.resize(size);
  return png;
}

std::string writeJpeg(const Samples& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // Starting from a null buffer makes libjpeg allocate and grow one itself. The pointer and size
  // are final only after jpeg_finish_compress, and jpeg_destroy_compress does not release the
  // buffer, so it is freed here after copying.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(samples.width);
  cinfo.image_height = static_cast<JDIMENSION>(samples.height);
  cinfo.input_components = samples.channels;
  cinfo.in_color_space = samples.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that comes first; they also overwrite quality and
  // sampling factors, so those come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.values.data()) +
                   static_cast<std::size_t>(cinfo.next_scanline) * samples.width * samples.channels;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

std::string withPngSize(std::string png, std::uint32_t width, std::uint32_t height) {
  // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width, height, ..., CRC.
  putBigEndian32(png, 16, width);
  putBigEndian32(png, 20, height);
  // The CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from offset 12,
  // which puts the CRC at 29. It must be computed after both sizes are written.
  putBigEndian32(png, 29, crc32(png.substr(12, 17)));
  return png;
}

std::string withJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  // The frame header: FF C0, length (2), precision (1), height (2), width (2).
  const std::size_t sof = jpeg.find("\xFF\xC0", 2);
  // Only a baseline frame (FF C0) is looked for; a progressive file uses another marker and ends
  // here.
  if (sof == std::string::npos) throw std::runtime_error("no baseline frame header");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

}  // namespace corvella::testing
