/*
 * Formats times as HTTP and ISO-8601 texts through the platform's functions, and reads ISO texts
 * back once applyMillis has brought them to the fixed 24-character shape.
 */
#include "Public/data/text/HXDateText.h"

#include "platform/foundation/date_format.h"

namespace corvella {

namespace {
constexpr std::size_t kFullLength = 24;     // yyyy-MM-ddTHH:mm:ss.SSSZ
constexpr std::size_t kSecondsLength = 19;  // yyyy-MM-ddTHH:mm:ss
constexpr std::size_t kMillisLength = 23;   // yyyy-MM-ddTHH:mm:ss.SSS
}  // namespace

std::string hx_HTTPDateString(corvella::platform::WallTime date) {
  return corvella::platform::httpDateString(date);
}

std::string hx_toUtcIso8601(corvella::platform::WallTime date) {
  return corvella::platform::iso8601MillisString(date);
}

std::optional<corvella::platform::WallTime> hx_fromUtcIso8601(const std::string& text) {
  return corvella::platform::parseIso8601Millis(applyMillis(text));
}

std::string applyMillis(const std::string& text) {
  // Lengths alone are judged from here on. A malformed text passes through or gains a suffix, and
  // the parser has to refuse it.
  if (text.size() >= kFullLength) return text;
  std::string trimmed = text;
  while (trimmed.starts_with('Z')) trimmed.erase(0, 1);
  while (trimmed.ends_with('Z')) trimmed.pop_back();
  if (trimmed.size() > kSecondsLength) {
    // One fraction digit makes 21 characters, so two zeros bring it to 23.
    if (trimmed.size() < kMillisLength) trimmed.append(kMillisLength - trimmed.size(), '0');
    return trimmed + "Z";
  }
  return trimmed + ".000Z";
}

}  // namespace corvella
