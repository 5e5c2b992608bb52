/*
 * Turns text into ids, hashes, status phrases, match results and numbers, with no state kept
 * between calls. ASCII folding goes byte by byte, while wildcard matching first decodes UTF-8 into
 * code points and folds those for several scripts. The two UTF-8 checks share one sequence reader
 * and differ in what they do with a bad byte. The number readers skip leading space, take at most
 * one sign and read as far as the digits go; text without a number gives 0 or false, not an error.
 */
#include "platform/foundation/text.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace corvella::platform {

namespace {
// 64 bits from the operating system's random source, which session tokens and package
// ids need: a seeded generator's output can be predicted from a few of its values.
std::uint64_t systemRandom64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    // getrandom may deliver fewer bytes than asked, so each round requests only the rest and
    // appends it after those already filled.
    ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before it delivered anything; the same request is made
      // again.
      if (errno == EINTR) continue;
      // No getrandom (a kernel before 3.17): the device the C++ library reads instead.
      return (std::uint64_t{std::random_device{"/dev/urandom"}()} << 32) |
             std::random_device{"/dev/urandom"}();
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}
}  // namespace

std::string uuidString() {
  std::uint64_t high = systemRandom64(), low = systemRandom64();
  // Clears bits 12 to 15 and sets them to 4. They are printed as digit 12 (shift 60 - 48 = 12),
  // the first of the third group.
  high = (high & ~0xF000ull) | 0x4000ull;                // version 4
  // The top two bits become 10, so the fourth group starts with 8, 9, A or B.
  low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);  // variant 10xx
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
    std::uint64_t word = i < 16 ? high : low;
    // Highest four bits first: digit 0 shifts `high` by 60, digit 15 by 0, and digit 16 starts
    // again at 60 in `low`.
    int shift = 60 - 4 * (i % 16);
    text.push_back(digits[(word >> shift) & 0xF]);
  }
  return text;
}

std::uint64_t stableHash64(std::string_view text, std::uint64_t hash) {
  // The bytes must be read as unsigned: a negative char would be sign-extended and flip the upper
  // bits of the hash as well, giving non-ASCII text another value.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), foldAscii);
  return lowered;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

std::string replacingOccurrences(std::string text, std::string_view target, std::string_view replacement) {
  // An empty target is found at every position, so the loop below would never end.
  if (target.empty()) return text;
  // The search resumes behind the inserted text, so a replacement containing the target ends too:
  // "a" to "aa" turns "aba" into "aabaa".
  for (auto at = text.find(target); at != std::string::npos; at = text.find(target, at + replacement.size()))
    text.replace(at, target.size(), replacement);
  return text;
}

bool isLoopbackHost(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  // The dot must stand right before the last nine characters, with something in front of it:
  // "api.localhost" has it at 13 - 9 - 1 = 3, while "notlocalhost" and ".localhost" are refused.
  const bool localhostName =
      equalsIgnoringCase(host, kLocalhost) ||
      (host.size() > kLocalhost.size() + 1 && host[host.size() - kLocalhost.size() - 1] == '.' &&
       equalsIgnoringCase(host.substr(host.size() - kLocalhost.size()), kLocalhost));
  return localhostName || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

namespace {

// Phrases are kept in lower case except for fixed capitals such as "URI" and "HTTP"; statusText
// raises the first letter of each word.
const char* reasonPhrase(int code) {
  switch (code) {
    case 100:
      return "continue";
    case 101:
      return "switching protocols";
    case 102:
      return "processing";
    case 103:
      return "early hints";
    case 200:
      return "OK";
    case 201:
      return "created";
    case 202:
      return "accepted";
    case 203:
      return "non-authoritative information";
    case 204:
      return "no content";
    case 205:
      return "reset content";
    case 206:
      return "partial content";
    case 207:
      return "multi-status";
    case 208:
      return "already reported";
    case 226:
      return "IM used";
    case 300:
      return "multiple choices";
    case 301:
      return "moved permanently";
    case 302:
      return "found";
    case 303:
      return "see other";
    case 304:
      return "not modified";
    case 305:
      return "use proxy";
    case 307:
      return "temporary redirect";
    case 308:
      return "permanent redirect";
    case 400:
      return "bad request";
    case 401:
      return "unauthorized";
    case 402:
      return "payment required";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 406:
      return "not acceptable";
    case 407:
      return "proxy authentication required";
    case 408:
      return "request timeout";
    case 409:
      return "conflict";
    case 410:
      return "gone";
    case 411:
      return "length required";
    case 412:
      return "precondition failed";
    case 413:
      return "content too large";
    case 414:
      return "URI too long";
    case 415:
      return "unsupported media type";
    case 416:
      return "range not satisfiable";
    case 417:
      return "expectation failed";
    case 421:
      return "misdirected request";
    case 422:
      return "unprocessable content";
    case 423:
      return "locked";
    case 424:
      return "failed dependency";
    case 425:
      return "too early";
    case 426:
      return "upgrade required";
    case 428:
      return "precondition required";
    case 429:
      return "too many requests";
    case 431:
      return "request header fields too large";
    case 451:
      return "unavailable for legal reasons";
    case 500:
      return "internal server error";
    case 501:
      return "not implemented";
    case 502:
      return "bad gateway";
    case 503:
      return "service unavailable";
    case 504:
      return "gateway timeout";
    case 505:
      return "HTTP version not supported";
    case 506:
      return "variant also negotiates";
    case 507:
      return "insufficient storage";
    case 508:
      return "loop detected";
    case 511:
      return "network authentication required";
    default:
      break;
  }
  // A code not listed above falls back to its hundreds: 418 gives "client error", while 0 or 600
  // gives "unknown".
  switch (code / 100) {
    case 1:
      return "informational";
    case 2:
      return "success";
    case 3:
      return "redirection";
    case 4:
      return "client error";
    case 5:
      return "server error";
    default:
      return "unknown";
  }
}

// Decodes UTF-8 into code points; an ill-formed byte stands for itself.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
    // cannot lead a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (cont & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      // Only one byte is passed over, so a broken sequence does not swallow a valid character
      // right after it.
      ++i;
    } else {
      out.push_back(cp);
      i += 1 + extra;
    }
  }
  return out;
}

// Simple case folding for the scripts place names are written in: Latin (ASCII,
// Latin-1, Latin Extended-A), Greek and Cyrillic.
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // In Latin-1 the small letter lies 32 above its capital; 0xD7 is the multiplication sign and has
  // no case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    // In these two ranges the capitals have odd numbers, the small letters the even ones after
    // them: 0x141 becomes 0x142.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    // The small form of this capital lies back in Latin-1, not next to it.
    if (c == 0x178) return 0xFF;
    // In the rest of the block capitals are even, as 0x100 to 0x101; 0x138 is a small letter
    // without a capital.
    return (c % 2 == 0 && c != 0x138) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These Cyrillic capitals lie 80 below their small letters, not 32: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

std::string statusText(int statusCode) {
  std::string text = reasonPhrase(statusCode);
  bool wordStart = true;
  for (char& c : text) {
    if (wordStart && std::islower(static_cast<unsigned char>(c))) c = static_cast<char>(c - 32);
    // A hyphen starts a word as a space does, so "multi-status" becomes "Multi-Status".
    wordStart = c == ' ' || c == '-';
  }
  return text;
}

bool likeCaseInsensitive(std::string_view text, std::string_view pattern) {
  std::vector<char32_t> t = codePoints(text), p = codePoints(pattern);
  // Folding maps one code point to one code point, so the positions '?' counts stay the same.
  for (auto& c : t) c = fold(c);
  for (auto& c : p) c = fold(c);
  // Greedy matching with backtracking to the last '*': linear in practice.
  std::size_t ti = 0, pi = 0, starP = std::string_view::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      // The star first takes nothing; its place and the text position are kept for a retry.
      starP = pi++;
      starT = ti;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last star takes one more character and the pattern behind it starts
      // over: "*ab" on "aab" fails with the star empty, then matches once it holds the first "a".
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // With the text used up, pattern left over beyond trailing stars means no match: "ab" does not
  // match "ab?".
  return pi == p.size();
}

namespace {
// The length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are
// ill-formed (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i) {
  auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x80) return 1;
  int extra;
  char32_t cp;
  // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2 and need no range
  // check below.
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else
    return 0;
  // The sequence is cut off by the end of the text.
  if (i + extra >= bytes.size()) return 0;
  for (int k = 1; k <= extra; ++k) {
    auto cont = static_cast<unsigned char>(bytes[i + k]);
    if ((cont & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cont & 0x3F);
  }
  // Rejects what the lead byte alone does not show: E0 80 80 decodes to 0, which is overlong, and
  // ED A0 80 to the surrogate 0xD800.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return 1 + extra;
}
}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replacingInvalidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      // Moving on by one byte gives every bad byte its own replacement: a cut-off E2 82 becomes
      // two of them.
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

namespace {
std::string_view skipSpace(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}
}  // namespace

bool boolValue(std::string_view text) {
  text = skipSpace(text);
  if (text.empty()) return false;
  char first = text.front();
  if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
  if (first == '+' || first == '-') text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  // The first character after the zeros decides: "007" is true, "0.5" is false because it stops at
  // the point.
  return !text.empty() && text.front() >= '1' && text.front() <= '9';
}

std::int32_t intValue(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  // One more than the largest 32-bit value, 2147483648, because the negative range reaches that
  // far.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capping after each digit keeps the 64-bit value from overflowing however long the digit run
    // is.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), limit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  // A positive value gives up the extra one: "2147483648" reads as 2147483647, whereas with a
  // minus it is kept in full.
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit - 1));
}

double doubleValue(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only decimal digits and a point may start the number (no "inf", "nan" or hex).
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return 0.0;
  double value = 0.0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // from_chars does not say which way it went: an exponent decides.
    std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
    auto e = digits.find_first_of("eE");
    bool tiny = e != std::string_view::npos && digits.substr(e + 1).starts_with('-');
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    // A lone point passes the check above but holds no number.
    value = 0.0;
  }
  return negative ? -value : value;
}

int compareNumerically(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The digit run starting at `i`, without its leading zeros; `i` moves past it.
  const auto digits = [&](std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // One digit is always left, so "0" and "00" compare equal.
    std::string_view run = text.substr(start, i - start);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    return run;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::string_view x = digits(a, i), y = digits(b, j);
      // Without leading zeros the longer run is the larger number, so "9.3" comes before "11.0".
      // Nothing is converted, so long runs cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int order = x.compare(y); order != 0) return order < 0 ? -1 : 1;
      // Both positions already stand behind their digit runs.
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return 0;
  // The text that ends first comes first: "11" before "11.0".
  return i == a.size() ? -1 : 1;
}

}  // namespace corvella::platform
