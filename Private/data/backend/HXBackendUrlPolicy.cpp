/*
 * Judges a backend URL by parsing it, lower-casing scheme and host, and comparing both with the
 * services installed at the time of the call. A URL that does not parse or has no host is refused
 * before the services are consulted. The list form puts each entry through the same check.
 */
#include "Private/data/backend/HXBackendUrlPolicy.h"

#include <algorithm>
#include <cctype>

#include "Private/data/services/HXServices.h"
#include "platform/net/url_text.h"

namespace corvella {

namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

}  // namespace

bool HXIsAcceptableBackendUrl(const std::string& url) {
  auto parts = corvella::platform::UrlParts::parse(url);
  if (!parts || parts->host.empty()) return false;
  const auto scheme = lowercase(parts->scheme);
  const auto host = lowercase(parts->host);
  const auto services = HXServices::current();
  if (scheme == "http" && services->backend.loopbackBackendsAllowed && isLoopbackHost(host)) return true;
  if (scheme != "https") return false;
  const auto domain = lowercase(services->backend.endpoints.serviceDomain);
  // With an empty domain the suffix below would be just ".", which any host written with a final
  // dot matches.
  if (domain.empty()) return false;
  // The dot keeps whole labels: for example.com, eu.example.com passes and badexample.com fails.
  return host == domain || (host.size() > domain.size() + 1 && host.ends_with("." + domain));
}

std::vector<std::string> HXAcceptableBackendUrls(const std::vector<std::string>& urls) {
  std::vector<std::string> accepted;
  std::copy_if(urls.begin(), urls.end(), std::back_inserter(accepted), HXIsAcceptableBackendUrl);
  return accepted;
}

}  // namespace corvella
