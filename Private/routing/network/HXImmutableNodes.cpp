/*
 * Turns range text into a set of node ids. A small scanner walks the text once, handing out
 * numbers and separator runs, while the parsing function reads one item per turn: a start, perhaps
 * a dash and an end, then a comma or the end of the text. The first break of the format abandons
 * the whole set, so a caller gets the full result or none.
 */
#include "Private/routing/network/HXImmutableNodes.h"

#include <cstdint>
#include <limits>

namespace corvella {
namespace {

// Reads the text from left to right, skipping blanks and line breaks before each part.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() {
    skipBlanks();
    return position_ >= text_.size();
  }

  // A decimal integer with an optional sign; none when there is none or it does not fit.
  std::optional<std::int64_t> integer() {
    skipBlanks();
    // Works on a copy of the position, so a failed read leaves the scanner just after the skipped
    // blanks.
    std::size_t at = position_;
    bool negative = false;
    if (at < text_.size() && (text_[at] == '-' || text_[at] == '+')) negative = text_[at++] == '-';
    if (at >= text_.size() || !isDigit(text_[at])) return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text_.size() && isDigit(text_[at]); ++at) {
      value = value * 10 + static_cast<std::uint64_t>(text_[at] - '0');
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    }
    position_ = at;
    return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  }

  // The longest run of '-' and ',' characters.
  std::string_view separators() {
    skipBlanks();
    const std::size_t start = position_;
    while (position_ < text_.size() && (text_[position_] == '-' || text_[position_] == ',')) ++position_;
    // Returns the whole run, so that doubled or mixed separators such as ",," or "-," equal
    // neither "-" nor "," and are refused by the parser.
    return text_.substr(start, position_ - start);
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  void skipBlanks() {
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<platform::IndexSet> hx_newWithImmutableNodesString(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  platform::IndexSet set;
  Scanner scanner(*text);
  while (!scanner.atEnd()) {
    const auto start = scanner.integer();
    if (!start || *start < 0) return std::nullopt;
    std::int64_t end = *start;
    if (!scanner.atEnd()) {
      const std::string_view separator = scanner.separators();
      if (separator == "-") {
        const auto last = scanner.integer();
        if (!last || *start > *last) return std::nullopt;
        end = *last;
        // After a range only a comma or the end may follow: "1-3-5" fails here, while "0-4,7" adds
        // 0 to 4 and then, in the next turn, 7 to 7.
        if (!scanner.atEnd() && scanner.separators() != ",") return std::nullopt;
      } else if (separator != ",") {
        return std::nullopt;
      }
    }
    set.addIndexesInRange(static_cast<std::uint64_t>(*start), static_cast<std::uint64_t>(end));
  }
  return set;
}

}  // namespace corvella
