/*
 * Builds log texts of a request with its credentials replaced by a fixed mask. A URL passes
 * through two stages: the first masks by position, so it also hides a key other than the current
 * one, and the second replaces the current key's text wherever it is still found. Header fields
 * take a separate path, where the name alone decides whether the value is shown.
 */
#include "Private/data/backend/HXRequestLogText.h"

#include <array>
#include <vector>

#include "Private/data/services/HXServices.h"
#include "platform/foundation/text.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {
constexpr char kMask[] = "<masked>";

// Fields that never carry a credential. Everything else (Authorization, the session
// token, a user access token, cookies, anything a caller adds) is masked.
constexpr std::array<const char*, 7> kShownFields = {
    "Corvella-SDK-Version", "If-Modified-Since", "Content-Type", "Accept",
    "Accept-Language",      "Content-Length",    "User-Agent"};

// Header names are case-insensitive in HTTP, so "user-agent" matches too. A name not listed falls
// through to false and is masked by default.
bool isShown(const std::string& name) {
  for (const char* shown : kShownFields) {
    if (corvella::platform::equalsIgnoringCase(shown, name)) return true;
  }
  return false;
}

// "<base>/<key>/api/..." and "?solutionId=<key>": the places the service's URLs carry
// the key, whichever key it is.
std::string maskKeyPositions(const std::string& url) {
  auto queryStart = url.find('?');
  std::string path = url.substr(0, queryStart);
  std::vector<std::string> segments;
  for (std::size_t start = 0;;) {
    auto slash = path.find('/', start);
    // At the last segment slash is npos, and the huge count makes substr take the rest.
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // segments: "scheme:", "", host, then the path's own segments
  for (std::size_t i = 3; i + 1 < segments.size(); ++i) {
    if (segments[i + 1] == "api" && !segments[i].empty()) segments[i] = kMask;
  }
  std::string masked;
  for (std::size_t i = 0; i < segments.size(); ++i) masked += (i ? "/" : "") + segments[i];
  if (queryStart == std::string::npos) return masked;
  masked += '?';
  std::string query = url.substr(queryStart + 1);
  bool first = true;
  for (std::size_t start = 0;;) {
    auto amp = query.find('&', start);
    std::string piece = query.substr(start, amp - start);
    auto equals = piece.find('=');
    if (equals != std::string::npos &&
        corvella::platform::equalsIgnoringCase(piece.substr(0, equals), "solutionId")) {
      // The name keeps its spelling; a piece without "=" stays as it is.
      piece = piece.substr(0, equals + 1) + kMask;
    }
    masked += (first ? "" : "&") + piece;
    first = false;
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return masked;
}
}  // namespace

std::string HXMaskedHeaderFields(const corvella::platform::HttpHeaders& headers) {
  std::string text = "{";
  bool first = true;
  for (const auto& [name, value] : headers.all()) {
    text += (first ? "" : ", ") + name + ": " + (isShown(name) ? value : kMask);
    first = false;
  }
  return text + "}";
}

std::string HXMaskedUrl(const std::string& url) {
  std::string masked = maskKeyPositions(url);
  if (auto key = HXServices::currentAPIKey(); key && !key->empty()) {
    // A key with reserved characters reads differently once encoded, so both spellings are
    // replaced.
    masked = corvella::platform::replacingOccurrences(
        std::move(masked), corvella::platform::percentEncodeComponent(*key), kMask);
    masked = corvella::platform::replacingOccurrences(std::move(masked), *key, kMask);
  }
  return masked;
}

}  // namespace corvella
