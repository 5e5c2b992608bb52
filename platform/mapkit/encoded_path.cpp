/*
 * Converts a path to and from printable text that holds, for each coordinate, the latitude and
 * then the longitude difference from the one before, in units of 1e-5 degrees. Both directions
 * start at zero and keep running totals in whole units, so rounding errors do not add up along the
 * path. Empty text gives an empty path, and the reverse.
 */
#include "platform/mapkit/encoded_path.h"

#include <cmath>
#include <cstdint>

namespace corvella::platform {
namespace {

constexpr int kFirstCharacter = 63;   // '?'
constexpr int kLastCharacter = 126;   // '~'
constexpr int kMoreGroupsBit = 0x20;  // set in every group but a value's last
constexpr int kMaxShift = 35;         // seven groups hold any difference of two coordinates
constexpr double kUnit = 1e-5;

// Reads one signed value from `position` on; false when the text breaks the format.
bool readValue(std::string_view text, std::size_t& position, std::int64_t& value) {
  std::uint64_t bits = 0;
  int shift = 0;
  while (true) {
    // Shifts 0 to 35 pass and a ninth group fails, which keeps the shift below well under 64 bits.
    if (position >= text.size() || shift > kMaxShift) return false;
    const int character = static_cast<unsigned char>(text[position++]);
    if (character < kFirstCharacter || character > kLastCharacter) return false;
    const int group = character - kFirstCharacter;
    // Groups come lowest bits first: "gE" gives 40 and 6, the first adds 8, the second 6 << 5 =
    // 192, so bits is 200 and the value 100.
    bits |= static_cast<std::uint64_t>(group & (kMoreGroupsBit - 1)) << shift;
    shift += 5;
    if ((group & kMoreGroupsBit) == 0) break;
  }
  const auto half = static_cast<std::int64_t>(bits >> 1);
  value = (bits & 1) != 0 ? ~half : half;
  return true;
}

void writeValue(std::int64_t value, std::string& text) {
  auto bits = static_cast<std::uint64_t>(value) << 1;
  // Leaves the sign in the lowest bit, so small negatives stay short: -1 becomes 1, while 1
  // becomes 2.
  if (value < 0) bits = ~bits;
  while (bits >= static_cast<std::uint64_t>(kMoreGroupsBit)) {
    text.push_back(static_cast<char>((kMoreGroupsBit | (bits & (kMoreGroupsBit - 1))) + kFirstCharacter));
    bits >>= 5;
  }
  text.push_back(static_cast<char>(bits + kFirstCharacter));
}

std::int64_t units(double degrees) { return static_cast<std::int64_t>(std::llround(degrees / kUnit)); }

}  // namespace

std::optional<MapPath> pathFromEncodedPath(std::string_view encoded) {
  MapPath path;
  std::int64_t latitude = 0;
  std::int64_t longitude = 0;
  std::size_t position = 0;
  while (position < encoded.size()) {
    std::int64_t dLatitude = 0;
    std::int64_t dLongitude = 0;
    // A latitude with no longitude after it fails the whole text.
    if (!readValue(encoded, position, dLatitude) || !readValue(encoded, position, dLongitude))
      return std::nullopt;
    // Each difference is bounded but their number is not, and plain signed overflow would be
    // undefined.
    if (__builtin_add_overflow(latitude, dLatitude, &latitude) ||
        __builtin_add_overflow(longitude, dLongitude, &longitude))
      return std::nullopt;
    path.addCoordinate({static_cast<double>(latitude) * kUnit, static_cast<double>(longitude) * kUnit});
  }
  return path;
}

std::optional<std::string> encodedPathFromPath(const MapPath& path) {
  std::string text;
  std::int64_t latitude = 0;
  std::int64_t longitude = 0;
  for (const auto& coordinate : path.coordinates()) {
    // Checked before rounding: only coordinates on the globe have units that, and whose
    // differences, fit the integers below.
    if (!(std::fabs(coordinate.latitude) <= 90.0) || !(std::fabs(coordinate.longitude) <= 180.0))
      return std::nullopt;
    const std::int64_t nextLatitude = units(coordinate.latitude);
    const std::int64_t nextLongitude = units(coordinate.longitude);
    writeValue(nextLatitude - latitude, text);
    writeValue(nextLongitude - longitude, text);
    latitude = nextLatitude;
    longitude = nextLongitude;
  }
  return text;
}

}  // namespace corvella::platform
