/*
 * Encodes and decodes percent escapes and splits a query into items, working on plain text without
 * checking the URL around it. The encoders share the byte loop of percentEncode() and choose what
 * stays readable through the predicate they pass. The query reader cuts at the separators first
 * and decodes each piece afterwards.
 */
#include "platform/net/url_text.h"

#include "platform/foundation/text.h"

namespace corvella::platform {
namespace {

// ASCII only, whatever the process's locale says.
bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string percentEncode(std::string_view text, const std::function<bool(unsigned char)>& allowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned before the shift: a negative char would give a negative index into kHex. The byte
    // 0xE9 gives the digits 14 and 9, so "%E9".
    auto c = static_cast<unsigned char>(ch);
    if (allowed(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool isUnreservedUrlCharacter(unsigned char c) {
  return isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percentEncodeComponent(std::string_view text) {
  return percentEncode(text, isUnreservedUrlCharacter);
}

std::string percentEncodeQueryValue(std::string_view value, std::string_view alsoEncoded) {
  constexpr std::string_view kQuerySafe = "!$'()*,;:@/";
  return percentEncode(value, [alsoEncoded, kQuerySafe](unsigned char c) {
    // Tested first, so that a separator is encoded even when kQuerySafe holds it: with "," in
    // `alsoEncoded`, "a,b" becomes "a%2Cb".
    if (alsoEncoded.find(static_cast<char>(c)) != std::string_view::npos) return false;
    return isUnreservedUrlCharacter(c) || kQuerySafe.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

std::optional<std::string> percentEncodePathSegment(std::string_view value) {
  if (value.empty() || value == "." || value == "..") return std::nullopt;
  return percentEncodeComponent(value);
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hexDigitValue(text[i + 1]), low = hexDigitValue(text[i + 2]);
      // Otherwise just the "%" is copied and the scan goes on behind it, so "%%41" becomes "%A".
      // Decoded output is not scanned again: "%2541" becomes "%41".
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string_view urlQueryText(std::string_view url) {
  const std::size_t mark = url.find('?');
  if (mark == std::string_view::npos) return {};
  const std::string_view query = url.substr(mark + 1);
  return query.substr(0, query.find('#'));
}

std::vector<UrlQueryItem> urlQueryItems(std::string_view url) {
  std::vector<UrlQueryItem> items;
  std::string_view query = urlQueryText(url);
  if (query.empty()) return items;
  while (true) {
    // Cutting before decoding keeps an encoded "%26" inside its value. Empty items are kept:
    // "a=1&&b" gives three, the middle one with an empty name and no value.
    const std::size_t end = query.find('&');
    const std::string_view item = query.substr(0, end);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      items.push_back({percentDecode(item), std::nullopt});
    else
      items.push_back({percentDecode(item.substr(0, equals)), percentDecode(item.substr(equals + 1))});
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return items;
}

}  // namespace corvella::platform
