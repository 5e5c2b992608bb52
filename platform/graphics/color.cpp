#include "platform/graphics/color.h"

#include <cstdint>

#include "platform/foundation/text.h"

namespace corvella::platform {

namespace {

// The byte length of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The length of a UTF-8 text in UTF-16 units: characters beyond the basic plane take two.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); i += sequenceLength(static_cast<unsigned char>(text[i])))
    units += sequenceLength(static_cast<unsigned char>(text[i])) == 4 ? 2 : 1;
  return units;
}

double channel(std::uint32_t value, int shift) {
  return static_cast<double>((value >> shift) & 0xFF) / 255.0;
}

}  // namespace

Color Color::fromHexString(std::string_view text) {
  std::uint32_t value = 0;
  std::size_t i = text.empty() ? 0 : sequenceLength(static_cast<unsigned char>(text[0]));
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    value = value > (UINT32_MAX >> 4) ? UINT32_MAX : (value << 4) | static_cast<std::uint32_t>(digit);
  }
  if (utf16Length(text) == 9)
    return Color(channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0));
  return Color(channel(value, 16), channel(value, 8), channel(value, 0), 1.0);
}

Color Color::withAlpha(double alpha) const { return Color(c_.red, c_.green, c_.blue, alpha); }

}  // namespace corvella::platform
