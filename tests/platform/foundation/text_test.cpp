/*
 * Pins the text helpers with tables of inputs and expected results. Case folding works on ASCII
 * letters alone, while LIKE matching works on whole characters and folds letters beyond ASCII, so
 * both tables hold UTF-8 text to keep the two apart. Identifiers differ on each call, so they are
 * checked for their form and for being distinct, once also across a fork, where the child sends
 * its identifier to the parent through a pipe.
 */
#include "platform/foundation/text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <regex>
#include <set>

namespace corvella::platform {
namespace {

TEST(Text, StableHashIsFnv1a64) {
  // Published FNV-1a test vectors: the value must never change between runs or builds.
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
  };
  for (auto [text, hash] : cases) EXPECT_EQ(stableHash64(text), hash) << text;
  // Going on from one part gives the hash of the whole.
  EXPECT_EQ(stableHash64("bar", stableHash64("foo")), 0x85944171f73967e8ull);
}

TEST(Text, HexDigitValuesInEitherCase) {
  EXPECT_EQ(hexDigitValue('0'), 0);
  EXPECT_EQ(hexDigitValue('9'), 9);
  EXPECT_EQ(hexDigitValue('a'), 10);
  EXPECT_EQ(hexDigitValue('F'), 15);
  // Several of these are the ASCII neighbours of valid digits: '/' and ':' enclose 0 to 9, '@'
  // comes before 'A' and '`' before 'a'. A range check that is off by one fails here.
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(hexDigitValue(c), -1) << c;
}

TEST(Text, UuidsAreUpperCaseVersion4AndDistinct) {
  // The 4 that opens the third group is the version. The fourth group opens with 8, 9, A or B
  // because the variant fixes its top two bits to 10.
  std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string uuid = uuidString();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Text, StatusTextCapitalisesEveryWord) {
  // The last three rows have no text of their own: 299 and 499 fall back to the name of their
  // class, and 999 belongs to no known class.
  const std::pair<int, const char*> cases[] = {
      {200, "OK"},
      {203, "Non-Authoritative Information"},
      {304, "Not Modified"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {414, "URI Too Long"},
      {500, "Internal Server Error"},
      {299, "Success"},
      {499, "Client Error"},
      {999, "Unknown"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(statusText(code), text) << code;
}

TEST(Text, AsciiCaseFoldingLeavesEveryOtherByteAlone) {
  EXPECT_EQ(lowerAscii("Main CAMPUS-2"), "main campus-2");
  EXPECT_EQ(lowerAscii("\xC3\x84RZTE"), "\xC3\x84rzte") << "a UTF-8 letter stays as it is";
  // The fourth row compares Ä with ä. Their second bytes, 84 and A4, differ by the same 0x20 as
  // ASCII cases do, yet they must count as different.
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {{"Content-Type", "content-type", true},
               {"solutionId", "SOLUTIONID", true},
               {"abc", "abcd", false},
               {"\xC3\x84", "\xC3\xA4", false},
               {"", "", true}};
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Text, ReplacingGoesLeftToRightAndNeverRescansTheReplacement) {
  // In "aaa" the first two letters are used up by the match, which leaves one "a" and gives "ba".
  // In "a-a" the inserted "aa" contains the target again, so searching it would never end. An
  // empty target changes nothing.
  const struct {
    std::string_view text, target, replacement, result;
  } cases[] = {{"{{name}} ({{name}})", "{{name}}", "Lab", "Lab (Lab)"},
               {"aaa", "aa", "b", "ba"},
               {"a-a", "a", "aa", "aa-aa"},
               {"key", "", "x", "key"},
               {"", "a", "b", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(replacingOccurrences(std::string(c.text), c.target, c.replacement), c.result)
        << c.text << " / " << c.target;
}

TEST(Text, LoopbackHosts) {
  for (std::string_view host :
       {"localhost", "LocalHost", "127.0.0.1", "::1", "[::1]", "api-eu.localhost", "a.b.LOCALHOST"})
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  // Near misses: another address of the 127 block, the name at the front or without its dot, no
  // label before ".localhost", and a dot at the end.
  for (std::string_view host : {"127.0.0.2", "localhost.example", "0.0.0.0", "", "api.corvella.example",
                                "notlocalhost", ".localhost", "localhost."})
    EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(Text, LikeMatchesWholeTextsWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  // "abXbc" needs a '*' that can take back its first choice: the "b" right after "a" is followed
  // by "X", so the star has to stretch over "bX" before "bc" fits. '*' may stand for nothing, '?'
  // may not.
  const Case cases[] = {
      {"Meeting Room", "meeting*", true},
      {"Meeting Room", "*ROOM", true},
      {"Meeting Room", "meeting", false},  // the whole text must match
      {"Room 12", "room ??", true},
      {"Room 1", "room ??", false},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a*b*c", true},
      {"abXbc", "a*bc", true},
      {"ØSTERBRO", "øster*", true},  // beyond ASCII
      {"Café", "caf?", true},        // '?' is one character, not one byte
      {"ПРИВЕТ", "привет", true},
      {"a*b", "a*b", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(likeCaseInsensitive(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
}

TEST(Text, RecognisesWellFormedUtf8) {
  // \xff never begins a character, \xc3 lacks its second byte, \xc0\xaf spells "/" in two bytes
  // where one is enough, and \xed\xa0\x80 would be the surrogate U+D800.
  const std::pair<std::string_view, bool> cases[] = {
      {"plain", true},
      {"Ø and 中 and 😀", true},
      {"\xff", false},
      {"\xc3", false},
      {"\xc0\xaf", false},
      {"\xed\xa0\x80", false},      // overlong, surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (auto [bytes, valid] : cases) EXPECT_EQ(isValidUtf8(bytes), valid);
}

TEST(Text, LenientBooleanReading) {
  // The rows fit one rule: blanks, a sign and zeros at the front are passed over, then a Y, a T or
  // a digit from 1 to 9 means true. So "007" is true through its 7 and "+0" is false.
  const std::pair<const char*, bool> cases[] = {
      {"YES", true},   {"yes", true}, {"true", true},   {"T", true},    {"1", true},
      {"  7up", true}, {"-1", true},  {"007", true},    {"NO", false},  {"0", false},
      {"000", false},  {"", false},   {"false", false}, {"abc", false}, {"+0", false},
  };
  for (auto [text, value] : cases) EXPECT_EQ(boolValue(text), value) << '"' << text << '"';
}

TEST(Text, LenientNumberReadings) {
  // Reading stops at the first character that does not fit, so "3.9" gives 3. Without any digit
  // the result is 0, and values beyond 32 bits stop at the nearer end of the range.
  const std::pair<const char*, std::int32_t> ints[] = {
      {"42", 42},
      {"  -17abc", -17},
      {"+5", 5},
      {"abc", 0},
      {"", 0},
      {"3.9", 3},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483648},
  };
  for (auto [text, value] : ints) EXPECT_EQ(intValue(text), value) << '"' << text << '"';

  const std::pair<const char*, double> doubles[] = {
      {"3.25", 3.25}, {" -0.5kg", -0.5}, {"1e3", 1000.0}, {".5", 0.5},
      {"abc", 0.0},   {"inf", 0.0},      {"nan", 0.0},    {"1e-400", 0.0},
  };
  for (auto [text, value] : doubles) EXPECT_EQ(doubleValue(text), value) << '"' << text << '"';
  // A number that is too large becomes an infinity with its sign, although the word "inf" reads as
  // 0.
  EXPECT_EQ(doubleValue("1e400"), HUGE_VAL);
  EXPECT_EQ(doubleValue("-1e400"), -HUGE_VAL);
}

TEST(Text, NumericComparisonOrdersVersionsByTheirNumbers) {
  // Runs of digits count as numbers, so "10" is above "2" and "02" equals "2". Other characters
  // are compared as they stand.
  const struct {
    std::string_view a, b;
    int order;
  } cases[] = {
      {"9.3", "11.0", -1}, {"11.0", "11.0", 0}, {"11.0", "11.00", 0},  {"10.3.1", "10.3", 1},
      {"17.0", "11.0", 1}, {"2", "10", -1},     {"1.02", "1.2", 0},    {"a10", "a9", 1},
      {"abc", "abd", -1},  {"", "0", -1},       {"11.0b", "11.0a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareNumerically(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the sides must only flip the sign, which catches a rule that looks at one side
    // alone, such as which text ends first.
    EXPECT_EQ(compareNumerically(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace corvella::platform

namespace corvella::platform {
namespace {

// Each byte outside a well-formed sequence becomes its own U+FFFD (EF BF BD), so the three bytes
// of a surrogate give three of them.
TEST(Text, InvalidUtf8BytesAreReplacedOneByOne) {
  EXPECT_EQ(replacingInvalidUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  // The literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
  // would be one escape.
  EXPECT_EQ(replacingInvalidUtf8("a\xFF"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(replacingInvalidUtf8("\xC3"), "\xEF\xBF\xBD");                                  // cut short
  EXPECT_EQ(replacingInvalidUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  EXPECT_TRUE(isValidUtf8(replacingInvalidUtf8("\xC0\xAF\xF5\x80")));
}

// A process and its fork must not make the same identifiers: a generator seeded once per
// thread would hand both the same sequence (and a session token or package id twice).
TEST(Text, UuidsOfAForkedProcessDifferFromItsParents) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // Any state the generator sets up on first use now exists and is copied into the child.
  uuidString();  // the parent has made identifiers before it forks
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves through _exit. Returning would run the remaining tests a second time in
    // this process, and exit would run handlers and flush buffers inherited from the parent.
    std::string uuid = uuidString();
    ssize_t written = ::write(pipeEnds[1], uuid.data(), uuid.size());
    ::_exit(written == static_cast<ssize_t>(uuid.size()) ? 0 : 1);
  }
  std::string mine = uuidString();
  ::close(pipeEnds[1]);
  char theirs[36];
  // The parent's own write end is closed by now, so a child that dies without writing gives end of
  // file here instead of a read that waits for ever.
  ssize_t got = ::read(pipeEnds[0], theirs, sizeof theirs);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked after the child is reaped and the pipe closed, since a failing ASSERT leaves the
  // function at once.
  ASSERT_EQ(got, 36);
  EXPECT_NE(mine, std::string(theirs, 36));
}

}  // namespace
}  // namespace corvella::platform
