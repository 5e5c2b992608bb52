#include "platform/foundation/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace corvella::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The sign and the digits that follow it: a '+' is dropped, a '-' stays for from_chars.
// Returns false when no digit or '.' starts the number (which also keeps "inf" and "nan"
// out).
bool splitSign(std::string_view& text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return false;
  }
  std::string_view unsigned_ = text.starts_with('-') ? text.substr(1) : text;
  return !unsigned_.empty() &&
         ((unsigned_.front() >= '0' && unsigned_.front() <= '9') || unsigned_.front() == '.');
}

// For a decimal text that from_chars found out of range: whether it is too small (rather
// than too large) for a double, judged by the position of its first significant digit.
bool tooSmall(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  while (whole.starts_with('0')) whole.remove_prefix(1);
  long long magnitude = static_cast<long long>(whole.size());
  if (magnitude == 0 && point != std::string_view::npos) {
    std::string_view fraction = mantissa.substr(point + 1);
    std::size_t firstDigit = fraction.find_first_not_of('0');
    magnitude = -static_cast<long long>(firstDigit == std::string_view::npos ? fraction.size() : firstDigit);
  }
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000LL);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

std::string charsOf(char* begin, std::to_chars_result result) {
  return result.ec == std::errc() ? std::string(begin, result.ptr) : std::string();
}

}  // namespace

std::string formatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // 309 digits before the point at most, plus the sign, the point and the decimals.
  std::string text(320 + static_cast<std::size_t>(decimals), '\0');
  auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  text.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
  return text;
}

std::string formatShortest(double value) {
  char buffer[64];
  return charsOf(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

std::optional<double> parseNumber(std::string_view text) {
  text = trimmed(text);
  if (!splitSign(text)) return std::nullopt;
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    if (!tooSmall(text)) return std::nullopt;
    return text.starts_with('-') ? -0.0 : 0.0;
  }
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  text = trimmed(text);
  if (!splitSign(text)) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int64_t clampedInt64(double value) {
  // 2^63 is exact as a double; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace corvella::platform
