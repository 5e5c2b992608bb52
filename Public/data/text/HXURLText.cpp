/*
 * Percent-encodes URL texts and splits a URL's query into a map. Encoding and validation share one
 * table of allowed bytes, so a byte the encoder leaves alone is also one the validator accepts.
 */
#include "Public/data/text/HXURLText.h"

#include <string_view>

#include "platform/net/url_text.h"

namespace corvella {

namespace {
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isValidUrlText(const std::string& text) {
  if (text.empty()) return false;
  const auto& allowed = characterSetForUrlEscaping();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // For "a%4", i is 1 and i + 2 equals the size, so the text is refused before reading past
      // its end.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
      i += 2;
    } else if (!allowed[c]) {
      return false;
    }
  }
  return true;
}
}  // namespace

const std::bitset<256>& characterSetForUrlEscaping() {
  static const std::bitset<256> set = [] {
    std::bitset<256> allowed;
    for (int c = 'a'; c <= 'z'; ++c) allowed.set(c);
    for (int c = 'A'; c <= 'Z'; ++c) allowed.set(c);
    for (int c = '0'; c <= '9'; ++c) allowed.set(c);
    for (char c : std::string_view("-._~!$&'()*+,;=:@/?[]#")) allowed.set(static_cast<unsigned char>(c));
    return allowed;
  }();
  return set;
}

std::optional<std::string> URLByPercentEncodingPath(const std::string& text) {
  std::string encoded = text;
  // Encoding again would turn "%20" into "%2520". A text such as "a b%20" is therefore left alone,
  // and its space then fails validation.
  if (text.find('%') == std::string::npos) {
    const auto& allowed = characterSetForUrlEscaping();
    encoded = corvella::platform::percentEncode(text, [&](unsigned char c) { return allowed[c]; });
  }
  if (!isValidUrlText(encoded)) return std::nullopt;
  return encoded;
}

std::map<std::string, std::string> queryDictionary(const std::string& url) {
  std::map<std::string, std::string> entries;
  std::string_view query = corvella::platform::urlQueryText(url);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    if (auto equals = piece.find('='); equals != std::string_view::npos) {
      std::string_view value = piece.substr(equals + 1);
      // "a=b=c" stores "b" under "a", and "a=" stores an empty value.
      entries[std::string(piece.substr(0, equals))] = std::string(value.substr(0, value.find('=')));
    }
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return entries;
}

}  // namespace corvella
