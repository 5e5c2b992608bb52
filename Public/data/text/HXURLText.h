#pragma once
// URL texts: percent-encoding a URL given as text, and reading a URL's query.
#include <bitset>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

// The characters left as they are by URLByPercentEncodingPath: ASCII letters and digits
// and - . _ ~ ! $ & ' ( ) * + , ; = : @ / ? [ ] #. Every other byte is escaped.
CORVELLA_EXPORT const std::bitset<256>& characterSetForUrlEscaping();

// A text holding "%" anywhere counts as already encoded and is used unchanged; otherwise
// every byte outside characterSetForUrlEscaping() becomes %XX. nullopt when the result
// is no valid URL (empty, or a text with a stray "%" or a character a URL cannot hold).
CORVELLA_EXPORT std::optional<std::string> URLByPercentEncodingPath(const std::string& text);

// The query of `url` as name → value, still encoded: pieces split on "&", each on "=";
// a piece without "=" is skipped, parts after the second are ignored, a later name
// replaces an earlier one. No query: empty.
CORVELLA_EXPORT std::map<std::string, std::string> queryDictionary(const std::string& url);

}  // namespace corvella
