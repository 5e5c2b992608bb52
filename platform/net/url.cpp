/*
 * Splits an absolute URL into its parts and answers questions from them. One parser does the work:
 * it fills the Url it is given and returns nullptr, or returns a reason for refusing. parse() and
 * whyRefused() each run it on a new Url and keep one of those two results. The parts stay as
 * written; origin() and decodedPath() convert them when asked.
 */
#include "platform/net/url.h"

#include "platform/foundation/text.h"
#include "platform/net/url_text.h"

namespace corvella::platform {
namespace {

bool isSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// A refused text can leave `url` partly filled, as the port is stored before the host is checked;
// both callers then discard it.
const char* Url::parseInto(std::string_view text, Url& url) {
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return "no \"://\": not an absolute URL";
  if (schemeEnd == 0) return "no scheme before \"://\"";
  const std::string_view scheme = text.substr(0, schemeEnd);
  for (char c : scheme) {
    if (!isSchemeCharacter(c)) return "the scheme holds a character a scheme cannot have";
  }
  const std::size_t authorityBegin = schemeEnd + 3;
  std::size_t authorityEnd = text.find_first_of("/?#", authorityBegin);
  if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
  const std::string_view authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
  // The last "@" ends the user information, so "a@b@h" has the host "h".
  const std::size_t at = authority.rfind('@');
  const std::size_t hostOffset = at == std::string_view::npos ? 0 : at + 1;
  const std::string_view hostAndPort = authority.substr(hostOffset);
  std::string_view host = hostAndPort;
  if (hostAndPort.starts_with('[')) {  // IPv6 literal
    const auto close = hostAndPort.find(']');
    if (close == std::string_view::npos) return "an IPv6 host without its closing \"]\"";
    host = hostAndPort.substr(0, close + 1);
  } else if (auto colon = hostAndPort.rfind(':'); colon != std::string_view::npos) {
    host = hostAndPort.substr(0, colon);
  }
  // Either empty or starting with the colon where the host was cut; only a bracketed host can be
  // followed by something else, as in "[::1]x".
  std::string_view portText = hostAndPort.substr(host.size());
  if (!portText.empty()) {
    if (portText[0] != ':') return "something other than a port after the IPv6 host";
    portText.remove_prefix(1);
    if (!portText.empty()) {
      int port = 0;
      for (char c : portText) {
        if (!isAsciiDigit(c)) return "the port is not a number";
        port = port * 10 + (c - '0');
        // Checked after every digit, so a long number is refused before `port` can overflow.
        if (port > 65535) return "the port is above 65535";
      }
      url.port_ = port;
    }
  }
  if (host.empty()) return "no host";
  for (char c : host) {
    if (isBlank(c)) return "the host holds a blank";
  }
  url.scheme_ = std::string(scheme);
  url.host_ = std::string(host);
  url.hostBegin_ = authorityBegin + hostOffset;

  std::string_view rest = text.substr(authorityEnd);
  // The fragment is cut off first because it may hold a "?": "/a#b?c" has the fragment "b?c" and
  // no query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path_ = std::string(rest);
  url.text_ = std::string(text);
  return nullptr;
}

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  if (parseInto(text, url)) return std::nullopt;
  return url;
}

std::string Url::whyRefused(std::string_view text) {
  Url url;
  const char* reason = parseInto(text, url);
  return reason ? reason : "";
}

UrlOrigin Url::origin() const {
  UrlOrigin origin{lowerAscii(scheme_), lowerAscii(host_), port_};
  if (!origin.port) {
    if (origin.scheme == "http") origin.port = 80;
    if (origin.scheme == "https") origin.port = 443;
  }
  return origin;
}

std::string Url::decodedPath() const { return percentDecode(path_); }

std::string Url::replacingHost(std::string_view host) const {
  std::string replaced = text_.substr(0, hostBegin_);
  replaced += host;
  replaced += std::string_view(text_).substr(hostBegin_ + host_.size());
  return replaced;
}

}  // namespace corvella::platform
