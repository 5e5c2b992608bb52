#pragma once
// One URL, parsed once: the text it came from and its components, split without any
// normalising (so the text can be rebuilt exactly). A request makes it where it enters
// and hands it on to whatever asks for its host, its origin or its path, instead of each
// of them splitting the text again.
#include <optional>
#include <string>
#include <string_view>

namespace corvella::platform {

// Where requests to a URL go, for comparing: the scheme and host lower-cased, the port
// the URL names or its scheme's default (80 for http, 443 for https; none for others).
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::optional<int> port;
  bool operator==(const UrlOrigin&) const = default;
};

// "scheme://user@host:port/path?query#fragment". Only absolute URLs with an authority
// ("//") and a host parse; user information is allowed and is no part of the host; an
// IPv6 literal host keeps its brackets ("[::1]"); a port is at most 65535 and may be
// empty ("h:" has no port).
class Url {
 public:
  // The URL of `text`, or nullopt when it is none; whyRefused says why.
  static std::optional<Url> parse(std::string_view text);
  // Why `text` does not parse, in words; empty when it does.
  static std::string whyRefused(std::string_view text);

  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // as written
  const std::string& host() const { return host_; }      // as written
  const std::optional<int>& port() const { return port_; }
  const std::string& path() const { return path_; }  // still encoded, "" when the URL has none
  const std::optional<std::string>& query() const { return query_; }  // still encoded, without "?"
  const std::optional<std::string>& fragment() const { return fragment_; }

  UrlOrigin origin() const;
  // The path with its escapes decoded.
  std::string decodedPath() const;
  // The text with the host replaced and every other character kept.
  std::string replacingHost(std::string_view host) const;

 private:
  Url() = default;
  // nullptr when `text` parses into `url`, else why it does not.
  static const char* parseInto(std::string_view text, Url& url);

  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::size_t hostBegin_ = 0;  // where the host stands in the text
};

}  // namespace corvella::platform
