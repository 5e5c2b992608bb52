#pragma once
// Texts of requests for the developer log, with credentials masked: header values are
// shown only for a few harmless fields, and the API key is masked wherever it appears
// in a URL (path or query, plain or percent-encoded).
#include <string>

#include "platform/net/http.h"

namespace corvella {

// The header fields as "{Name: value, ...}", every value outside the allow-list masked.
std::string HXMaskedHeaderFields(const corvella::platform::HttpHeaders& headers);
// The URL with every occurrence of the current API key masked.
std::string HXMaskedUrl(const std::string& url);

}  // namespace corvella
