#include "platform/net/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvella::platform {
namespace {

struct Expected {
  std::string scheme, host;
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query, fragment;
};

// The forms a URL is taken in: components split as written, user information no part of
// the host, an IPv6 literal with its brackets, the port only when one is written.
TEST(Url, ValidFormsSplitAsWritten) {
  const std::pair<const char*, Expected> cases[] = {
      {"https://api.example.com/v5/sync?lr=en#top",
       {"https", "api.example.com", {}, "/v5/sync", "lr=en", "top"}},
      {"http://127.0.0.1:8080/", {"http", "127.0.0.1", 8080, "/", {}, {}}},
      {"HTTPS://Api.Example.COM", {"HTTPS", "Api.Example.COM", {}, "", {}, {}}},
      {"http://h:/p", {"http", "h", {}, "/p", {}, {}}},
      {"http://h:65535", {"http", "h", 65535, "", {}, {}}},
      {"http://h:0?", {"http", "h", 0, "", "", {}}},
      {"http://[::1]:9000/a%20b", {"http", "[::1]", 9000, "/a%20b", {}, {}}},
      {"http://[fe80::1%25eth0]/", {"http", "[fe80::1%25eth0]", {}, "/", {}, {}}},
      {"https://user:secret@h.example/p", {"https", "h.example", {}, "/p", {}, {}}},
      {"https://a@b@h.example", {"https", "h.example", {}, "", {}, {}}},
      {"corvella+x.1://h?q#", {"corvella+x.1", "h", {}, "", "q", ""}},
      {"https://h#f?not-a-query", {"https", "h", {}, "", {}, "f?not-a-query"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto url = Url::parse(text);
    ASSERT_TRUE(url) << text << ": " << Url::whyRefused(text);
    EXPECT_EQ(url->text(), text);
    EXPECT_EQ(url->scheme(), expected.scheme) << text;
    EXPECT_EQ(url->host(), expected.host) << text;
    EXPECT_EQ(url->port(), expected.port) << text;
    EXPECT_EQ(url->path(), expected.path) << text;
    EXPECT_EQ(url->query(), expected.query) << text;
    EXPECT_EQ(url->fragment(), expected.fragment) << text;
    EXPECT_EQ(Url::whyRefused(text), "") << text;
  }
}

// What is no URL is refused, and says why.
TEST(Url, MalformedFormsAreRefusedWithAReason) {
  const char* cases[] = {
      "",
      "api.example.com/v5",
      "/relative/path?x=1",
      "://h/",
      "ht tp://h/",
      "http:/h/",
      "http://",
      "http:///path",
      "http://:8080/",
      "http://user@/",
      "http://h:65536/",
      "http://h:99999999999999999999/",
      "http://h:80a/",
      "http://h:-1/",
      "http://[::1/",
      "http://[::1]x/",
      "http://h h/",
      "http://h\t/",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(Url::parse(text)) << text;
    EXPECT_NE(Url::whyRefused(text), "") << text;
  }
}

// Origins compare scheme and host without case and fill in the scheme's default port.
TEST(Url, OriginsFillInTheDefaultPort) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"https://H.example/a", "https://h.example:443/b", true},
      {"HTTP://h.example", "http://h.example:80/", true},
      {"http://h.example", "https://h.example", false},
      {"https://h.example:8443", "https://h.example", false},
      {"https://h.example", "https://g.example", false},
      {"ftp://h.example", "ftp://h.example/x", true},
      {"ftp://h.example", "ftp://h.example:21", false},
  };
  for (const auto& [a, b, same] : cases)
    EXPECT_EQ(Url::parse(a)->origin() == Url::parse(b)->origin(), same) << a << " " << b;
}

// A host is replaced and every other character stays, user information and port included.
TEST(Url, ReplacingTheHostKeepsTheRestOfTheText) {
  EXPECT_EQ(Url::parse("https://u@api-eu.example:8443/a%2Fb?x#y")->replacingHost("api.example"),
            "https://u@api.example:8443/a%2Fb?x#y");
  EXPECT_EQ(Url::parse("http://[::1]/p")->replacingHost("localhost"), "http://localhost/p");
  EXPECT_EQ(Url::parse("https://h/a%20b%2Fc")->decodedPath(), "/a b/c");
}

}  // namespace
}  // namespace corvella::platform
