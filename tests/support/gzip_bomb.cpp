#include "tests/support/gzip_bomb.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace corvella::testing {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// Compresses `input` and flushes fully: the compressor forgets what came before, so the same
// input compresses to the same bytes every time.
std::string deflateFully(z_stream& stream, const std::vector<unsigned char>& input) {
  std::string out;
  stream.next_in = const_cast<unsigned char*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  unsigned char buffer[64 * 1024];
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    if (deflate(&stream, Z_FULL_FLUSH) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
  } while (stream.avail_out == 0);
  return out;
}

void appendLittleEndian(std::string& out, uLong value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string gzippedZeros(std::size_t mebibytes) {
  std::vector<unsigned char> zeros(kMebibyte, 0);
  z_stream stream{};
  // 31: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out = deflateFully(stream, zeros);  // the header and the first MiB
  std::string repeated = deflateFully(stream, zeros);
  deflateEnd(&stream);
  out.reserve(out.size() + repeated.size() * mebibytes + 10);
  for (std::size_t i = 1; i < mebibytes; ++i) out += repeated;
  out += std::string("\x03\x00", 2);  // an empty final block
  uLong crc = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  uLong total = crc;
  for (std::size_t i = 1; i < mebibytes; ++i)
    total = crc32_combine(total, crc, static_cast<z_off_t>(kMebibyte));
  appendLittleEndian(out, total);
  appendLittleEndian(out, static_cast<uLong>((mebibytes * kMebibyte) & 0xFFFFFFFFu));
  return out;
}

}  // namespace corvella::testing
