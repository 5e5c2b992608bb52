#include "platform/net/url_text.h"

#include "platform/foundation/text.h"

namespace corvella::platform {
namespace {

// ASCII only, whatever the process's locale says.
bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

struct Spans {
  std::size_t hostBegin = 0, hostEnd = 0;
};

std::optional<UrlParts> parseWithSpans(std::string_view url, Spans& spans) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  UrlParts parts;
  parts.scheme = std::string(url.substr(0, schemeEnd));
  for (char c : parts.scheme) {
    if (!isAsciiAlphanumeric(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  }
  std::size_t authorityBegin = schemeEnd + 3;
  std::size_t authorityEnd = url.find_first_of("/?#", authorityBegin);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  std::string_view authority = url.substr(authorityBegin, authorityEnd - authorityBegin);
  std::size_t at = authority.rfind('@');
  std::size_t hostOffset = at == std::string_view::npos ? 0 : at + 1;
  std::string_view hostAndPort = authority.substr(hostOffset);
  std::string_view host = hostAndPort;
  if (hostAndPort.starts_with('[')) {  // IPv6 literal
    auto close = hostAndPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = hostAndPort.substr(0, close + 1);
  } else if (auto colon = hostAndPort.rfind(':'); colon != std::string_view::npos) {
    host = hostAndPort.substr(0, colon);
  }
  std::string_view portText = hostAndPort.substr(host.size());
  if (!portText.empty()) {
    if (portText[0] != ':') return std::nullopt;
    portText.remove_prefix(1);
    if (!portText.empty()) {
      int port = 0;
      for (char c : portText) {
        if (!isAsciiDigit(c) || port > 65535) return std::nullopt;
        port = port * 10 + (c - '0');
      }
      if (port > 65535) return std::nullopt;
      parts.port = port;
    }
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return std::nullopt;
  }
  parts.host = std::string(host);
  spans.hostBegin = authorityBegin + hostOffset;
  spans.hostEnd = spans.hostBegin + host.size();

  std::string_view rest = url.substr(authorityEnd);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  parts.path = std::string(rest);
  return parts;
}

}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view url) {
  Spans spans;
  return parseWithSpans(url, spans);
}

std::optional<std::string> replacingHost(std::string_view url, std::string_view host) {
  Spans spans;
  if (!parseWithSpans(url, spans)) return std::nullopt;
  std::string result(url.substr(0, spans.hostBegin));
  result += host;
  result += url.substr(spans.hostEnd);
  return result;
}

std::string percentEncode(std::string_view text, const std::function<bool(unsigned char)>& allowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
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

std::vector<UrlQueryItem> urlQueryItems(std::string_view url) {
  std::vector<UrlQueryItem> items;
  const std::size_t mark = url.find('?');
  if (mark == std::string_view::npos) return items;
  std::string_view query = url.substr(mark + 1);
  query = query.substr(0, query.find('#'));
  if (query.empty()) return items;
  while (true) {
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
