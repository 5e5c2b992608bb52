#pragma once
// Small, predictable operations on URL texts: percent encoding and decoding, and reading
// a query. A URL's components are read by platform::Url (url.h).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvella::platform {

// Encodes every byte for which `allowed` is false as %XX (upper-case hex).
std::string percentEncode(std::string_view text, const std::function<bool(unsigned char)>& allowed);
// The unreserved characters of RFC 3986 (letters, digits, "-", ".", "_", "~"): the safe
// choice for a value placed in a path segment or a query.
bool isUnreservedUrlCharacter(unsigned char c);
// Encodes everything outside the unreserved characters.
std::string percentEncodeComponent(std::string_view text);
// A value from outside placed in a query ("name=<value>"): everything a query may hold
// stays readable (letters, digits, - . _ ~ ! $ ' ( ) * , ; : @ /), everything that could
// end the value or change how it is read ("&", "=", "+", "?", "#", "%", blanks, ...) is
// encoded, and so is every byte of `alsoEncoded` (a list's separator).
std::string percentEncodeQueryValue(std::string_view value, std::string_view alsoEncoded = {});
// A value from outside (an API key, a solution id) as one path segment: encoded as by
// percentEncodeComponent, or nullopt for "", "." and "..", which no encoding keeps from
// being read as "this folder" or "the folder above" somewhere on the way (servers and
// proxies may decode "%2E" before they resolve). Callers refuse such values.
std::optional<std::string> percentEncodePathSegment(std::string_view value);
// Decodes %XX sequences; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

// The query of a URL text (any URL, relative ones too), still encoded: the text after the
// first "?" up to a "#"; empty when there is none.
std::string_view urlQueryText(std::string_view url);

// One "name=value" item of a URL's query; an item without "=" has no value.
struct UrlQueryItem {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const UrlQueryItem&) const = default;
};
// The items of the query of a URL text (any URL, relative ones too): the text after the
// first "?" up to a "#", split at "&" and each item at its first "=", names and values
// percent-decoded ("+" stays "+"). Empty when the query is missing or empty.
std::vector<UrlQueryItem> urlQueryItems(std::string_view url);

}  // namespace corvella::platform
