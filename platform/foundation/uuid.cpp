/*
 * Converts between the 36-character text form of a UUID and its 16 bytes, the first digit pair
 * being the first byte; parsing gives up at the first character that does not fit.
 */
#include "platform/foundation/uuid.h"

#include "platform/foundation/text.h"

namespace corvella::platform {

namespace {
constexpr std::size_t kTextLength = 36;
bool isGroupBreak(std::size_t position) {
  return position == 8 || position == 13 || position == 18 || position == 23;
}
}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  Uuid uuid;
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isGroupBreak(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hexDigitValue(text[i]);
    if (value < 0) return std::nullopt;
    // An even digit fills the high half of its byte and the next one the low half: "E6" gives
    // 0xE0, then 0xE6. This relies on the bytes starting as zero.
    uuid.bytes[digit / 2] =
        static_cast<std::uint8_t>(uuid.bytes[digit / 2] | (digit % 2 ? value : value << 4));
    ++digit;
  }
  return uuid;
}

std::string Uuid::text() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kTextLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace corvella::platform
