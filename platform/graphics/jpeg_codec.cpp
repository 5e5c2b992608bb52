#include "platform/graphics/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <bit>
#include <new>
#include <string>
#include <vector>

#include "platform/graphics/image_error.h"

namespace corvella::platform {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps
// back into decode(), which holds no object with a destructor between its setjmp and
// any call into libjpeg.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  std::int64_t code;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failWith(j_common_ptr cinfo, std::int64_t code) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  manager->code = code;
  cinfo->err->format_message(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

[[noreturn]] void errorExit(j_common_ptr cinfo) { failWith(cinfo, ImageErrorCode::Corrupt); }

// Warnings are ignored, except those that say the image data stopped early: at the end of
// the bytes, or at a marker (an end-of-image marker right after a cut, say). libjpeg would
// fill the rest with grey and call it done.
void emitMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
    failWith(cinfo, ImageErrorCode::Corrupt);
}

void outputNothing(j_common_ptr) {}

// Everything decode() works with lives here, made before its setjmp.
struct Decoding {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  std::vector<std::uint8_t> pixels;
  JDIMENSION width = 0, height = 0;
};

// Fills `d.pixels` with native-endian ARGB32 rows; false with d.errors set on failure.
bool decode(Decoding& d, std::string_view bytes) {
  d.cinfo.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = errorExit;
  d.errors.base.emit_message = emitMessage;
  d.errors.base.output_message = outputNothing;
  d.errors.message[0] = '\0';
  if (setjmp(d.errors.jump)) {
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&d.cinfo, TRUE);
  if (!imageFitsLimits(d.cinfo.image_width, d.cinfo.image_height)) {
    d.errors.code = ImageErrorCode::TooLarge;
    std::snprintf(d.errors.message, sizeof d.errors.message, "%u x %u pixels is too large",
                  d.cinfo.image_width, d.cinfo.image_height);
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  // libjpeg's own working memory (for progressive images) is held to the same bound.
  d.cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImagePixels * 8);
  d.cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  jpeg_start_decompress(&d.cinfo);
  d.width = d.cinfo.output_width;
  d.height = d.cinfo.output_height;
  const std::size_t rowBytes = static_cast<std::size_t>(d.width) * 4;
  try {
    d.pixels.resize(rowBytes * d.height);
  } catch (const std::bad_alloc&) {
    d.errors.code = ImageErrorCode::TooLarge;
    std::snprintf(d.errors.message, sizeof d.errors.message, "no memory for %u x %u pixels", d.width,
                  d.height);
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  while (d.cinfo.output_scanline < d.height) {
    JSAMPROW row = d.pixels.data() + rowBytes * d.cinfo.output_scanline;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d.cinfo);
  jpeg_destroy_decompress(&d.cinfo);
  return true;
}

}  // namespace

std::shared_ptr<Image> decodeJpeg(std::string_view bytes, double scale, HXError* error) {
  Decoding d{};
  if (!decode(d, bytes)) {
    setImageError(error, d.errors.code, std::string("JPEG: ") + d.errors.message);
    return nullptr;
  }
  return Image::fromPixels(PixelFormat::ARGB32, static_cast<int>(d.width), static_cast<int>(d.height),
                           static_cast<std::size_t>(d.width) * 4, std::move(d.pixels), scale, error);
}

}  // namespace corvella::platform
