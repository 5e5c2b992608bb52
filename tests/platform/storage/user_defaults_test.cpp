/*
 * Checks UserDefaults, a typed key-value store kept in one JSON file. Values must keep their type
 * through the file, typed reads refuse other types, and bad input must not cost the values already
 * stored. Stores over one file share their state within a process, so tests that need the file to
 * be parsed read a copy of it or start a child process. Others replace the file behind an open
 * store, as another program would. The final pair of tests plays a restart: the parent writes, the
 * child reads and answers with a value, and the parent reads that.
 */
#include "platform/storage/user_defaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::platform {
namespace {

using namespace std::chrono_literals;

class UserDefaultsTest : public ::testing::Test {
 protected:
  testing::TempDir dir_{"corvella-defaults"};
  // The prefs folder is not made in advance, so the store's first write has to create it; tests
  // that put a file there by hand before any write create the folder themselves.
  std::filesystem::path file_ = dir_ / "prefs" / "user-defaults.json";
};

// The count is in microseconds. A store that kept only milliseconds would lose the final 456 and
// fail the comparison.
const WallTime kDate = WallTime(std::chrono::microseconds(1'734'390'000'123'456));

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeInAFreshStoreOverTheSameFile) {
  // Dates are written as an object with a $date key, so a dictionary that has such a key of its
  // own must still come back as a dictionary.
  DefaultsDictionary nested{{"$date", DefaultsValue("not a tag")}, {"n", DefaultsValue(1)}};
  // Several values sit where JSON readers tend to lose the type. The integer is one past 2^53 in
  // size and would come back as -9'007'199'254'740'992 after a trip through a double; 2.0 must not
  // return as the integer 2.
  const std::vector<std::pair<std::string, DefaultsValue>> cases = {
      {"bool-false", DefaultsValue(false)},
      {"bool-true", DefaultsValue(true)},
      {"int", DefaultsValue(std::int64_t{-9'007'199'254'740'993})},
      {"double-whole", DefaultsValue(2.0)},
      {"double", DefaultsValue(0.1)},
      {"string", DefaultsValue("Kantine Ø")},
      {"empty-string", DefaultsValue("")},
      {"date", DefaultsValue(kDate)},
      {"array", DefaultsValue(DefaultsArray{DefaultsValue("a"), DefaultsValue(1), DefaultsValue(kDate)})},
      {"dict-with-tag-like-keys", DefaultsValue(nested)},
      {"$top", DefaultsValue("top-level keys are never tags")},
  };
  {
    UserDefaults writer(file_);
    for (const auto& [key, value] : cases) ASSERT_TRUE(writer.set(key, value)) << key;
  }
  // Stores over one file share their state in a process: read a copy of the file, so
  // that the values come from parsing it.
  std::filesystem::path copy = dir_ / "copy.json";
  std::filesystem::copy_file(file_, copy);
  UserDefaults reader(copy);
  for (const auto& [key, value] : cases) {
    auto read = reader.object(key);
    ASSERT_TRUE(read.has_value()) << key;
    EXPECT_TRUE(*read == value) << key;
  }
}

TEST_F(UserDefaultsTest, TypedReadsRefuseOtherTypes) {
  UserDefaults defaults(file_);
  defaults.set("flag", true);
  defaults.set("number", 1);
  defaults.set("text", "1");
  defaults.set("mixed", DefaultsArray{DefaultsValue("a"), DefaultsValue(2)});
  defaults.set("strings", std::vector<std::string>{"da", "en"});

  EXPECT_EQ(defaults.boolean("flag"), true);
  EXPECT_EQ(defaults.integer("flag"), std::nullopt);  // a boolean is not a number
  EXPECT_EQ(defaults.boolean("number"), std::nullopt);
  EXPECT_EQ(defaults.string("number"), std::nullopt);  // a number is not a string
  EXPECT_EQ(defaults.integer("text"), std::nullopt);
  // Reading an integer as a floating number is allowed; it is the one conversion in this test.
  EXPECT_EQ(defaults.number("number"), 1.0);
  // One item of another type refuses the whole list; the items that would fit are not returned
  // alone.
  EXPECT_EQ(defaults.stringArray("mixed"), std::nullopt);
  EXPECT_EQ(defaults.stringArray("text"), std::nullopt);
  EXPECT_EQ(defaults.stringArray("strings"), (std::vector<std::string>{"da", "en"}));
  EXPECT_EQ(defaults.date("text"), std::nullopt);
  EXPECT_EQ(defaults.string("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, ListsAndRemovesKeys) {
  UserDefaults defaults(file_);
  EXPECT_TRUE(defaults.keys().empty());
  defaults.set("cr-b", 1);
  defaults.set("cr-a", "x");
  defaults.set("CR_VERSION", "1.0");
  // Sorted by byte value and not by time of writing: capitals come before small letters, so
  // CR_VERSION is first.
  EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"CR_VERSION", "cr-a", "cr-b"}));
  EXPECT_TRUE(defaults.remove("cr-a"));
  // Success means that the key is absent afterwards, not that it was there before.
  EXPECT_TRUE(defaults.remove("never-there"));
  EXPECT_FALSE(defaults.contains("cr-a"));
  EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"CR_VERSION", "cr-b"}));
}

TEST_F(UserDefaultsTest, AChangeOfTheFileByAnotherWriterIsSeenAtTheNextRead) {
  UserDefaults defaults(file_);
  defaults.set("mine", 1);
  // Another process rewrites the file (atomically, as the store itself does).
  std::filesystem::path temp = dir_ / "prefs" / "incoming";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the rename.
  std::ofstream(temp) << R"({"format":1,"values":{"mine":2,"theirs":{"$date":5}}})";
  std::filesystem::rename(temp, file_);

  // The open store wrote 1 itself; giving 2 means that it noticed the new file under its path.
  EXPECT_EQ(defaults.integer("mine"), 2);
  ASSERT_TRUE(defaults.date("theirs"));
  // The number under $date is taken over as clock ticks without scaling: 5 stays 5.
  EXPECT_EQ(defaults.date("theirs")->time.time_since_epoch().count(), 5);
  // A write merges with what the file holds now.
  defaults.set("mine", 3);
  UserDefaults copy(file_);
  EXPECT_EQ(copy.keys(), (std::vector<std::string>{"mine", "theirs"}));
}

TEST_F(UserDefaultsTest, AMalformedFileReadsAsEmptyAndIsLogged) {
  // Set up before the store, so that a message logged while opening or reading is caught.
  testing::TestPlatform platform;
  std::filesystem::create_directories(file_.parent_path());
  std::ofstream(file_) << "{not json";
  UserDefaults defaults(file_);
  EXPECT_TRUE(defaults.keys().empty());
  EXPECT_TRUE(platform.logContains("unreadable"));
  // A malformed file does not block the store: the next write puts a readable one in its place.
  EXPECT_TRUE(defaults.set("k", 1));
  EXPECT_EQ(UserDefaults(file_).integer("k"), 1);
}

TEST_F(UserDefaultsTest, WritesFromManyThreadsAreAllKept) {
  UserDefaults defaults(file_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&defaults, t] {
      for (int i = 0; i < 10; ++i) defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads with 10 keys each, none shared. A write that started from an outdated state would
  // drop another thread's key and leave fewer than 40.
  EXPECT_EQ(defaults.keys().size(), 40u);
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8IsRefusedAndEveryOtherValueStays) {
  testing::TestPlatform platform;
  UserDefaults defaults(file_);
  ASSERT_TRUE(defaults.set("cr-language", "da"));
  // Bad bytes in each place text can stand: a top-level key, a value, a list item and a nested
  // key. \xFF never occurs in UTF-8, and \xC3 opens a two-byte sequence that is not completed. One
  // bad part refuses the whole value, so the "ok" item is not stored either.
  const std::vector<std::pair<std::string, DefaultsValue>> refused = {
      {"bad-\xFF", DefaultsValue(1)},
      {"text", DefaultsValue("caf\xE9")},
      {"list", DefaultsValue(DefaultsArray{DefaultsValue("ok"), DefaultsValue("\xC3")})},
      {"table", DefaultsValue(DefaultsDictionary{{"\xFF", DefaultsValue(1)}})},
  };
  for (const auto& [key, value] : refused) EXPECT_FALSE(defaults.set(key, value)) << key;
  EXPECT_TRUE(platform.logContains("not UTF-8"));
  EXPECT_TRUE(defaults.set("cr-offline", true)) << "the store still writes";

  // Read through a copy, so the keys come from the file and not from the state shared in this
  // process.
  std::filesystem::path copy = dir_ / "copy.json";
  std::filesystem::copy_file(file_, copy);
  UserDefaults reader(copy);
  EXPECT_EQ(reader.keys(), (std::vector<std::string>{"cr-language", "cr-offline"}));
}

TEST_F(UserDefaultsTest, AFileWithBytesThatAreNotUtf8KeepsEveryValue) {
  testing::TestPlatform platform;
  std::filesystem::create_directories(file_.parent_path());
  std::ofstream(file_) << "{\"format\":1,\"values\":{\"cr-language\":\"da\",\"odd\":\"caf\xE9\",\"n\":2}}";
  UserDefaults defaults(file_);
  EXPECT_EQ(defaults.string("cr-language"), "da");
  // Reading is more lenient than writing: the stray \xE9 becomes U+FFFD, which is EF BF BD in
  // UTF-8, and the values around it stay readable.
  EXPECT_EQ(defaults.string("odd"), "caf\xEF\xBF\xBD");
  EXPECT_EQ(defaults.integer("n"), 2);
  EXPECT_TRUE(defaults.set("k", 1));
}

TEST_F(UserDefaultsTest, NestingDeeperThanTheReaderTakesIsRefusedOnWriteAndOnRead) {
  testing::TestPlatform platform;
  UserDefaults defaults(file_);
  DefaultsValue deep(1);
  // Each turn wraps the value in one more list, giving 600 levels, beyond the 512 named in the log
  // message below.
  for (int i = 0; i < 600; ++i) deep = DefaultsValue(DefaultsArray{deep});
  EXPECT_FALSE(defaults.set("deep", deep));
  EXPECT_TRUE(defaults.set("flat", 1));
  EXPECT_EQ(UserDefaults(file_).keys(), std::vector<std::string>{"flat"}) << "what is written reads back";

  // A 120 KB file of nested lists, as a hostile or broken writer could leave: read as empty
  // at every start, without exhausting the stack.
  std::ofstream(file_) << "{\"format\":1,\"values\":{\"x\":" << std::string(60000, '[') << "}}";
  // The same file under another spelling: the extra "." stands for the prefs folder itself.
  UserDefaults again(dir_ / "prefs" / "." / "user-defaults.json");
  EXPECT_TRUE(again.keys().empty());
  EXPECT_TRUE(platform.logContains("nesting deeper than 512 levels"));
}

TEST_F(UserDefaultsTest, TemporaryFilesOfInterruptedWritesGoWhenTheStoreOpens) {
  testing::TempDir other{"corvella-defaults-open"};
  std::filesystem::path file = other / "user-defaults.json";
  other.write(".user-defaults.json.tmp-00000000deadbeef", "{\"format\":1,\"val");
  auto atWork = fsx::createTemporarySibling(file);
  ASSERT_TRUE(atWork);
  // Opening is enough; nothing is set or read. The planted file has no writer holding it and goes,
  // while the one whose descriptor is open stays. The listing also shows that opening creates no
  // defaults file.
  UserDefaults defaults(file);
  EXPECT_EQ(fsx::contentsOfDirectory(other.path()),
            std::vector<std::string>{atWork->path.filename().string()});
  ::close(atWork->fd);
}

TEST(StandardUserDefaults, FollowsTheConfiguredFolder) {
  testing::TestEnvironment first;
  UserDefaults::standard().set("cr-offline", true);
  // file() gives a resolved path, so the expected one is resolved too; the temporary folder may
  // lie behind a symbolic link.
  EXPECT_EQ(UserDefaults::standard().file(),
            std::filesystem::weakly_canonical(first.paths().userDefaultsFile()));
  {
    testing::TestEnvironment second;
    // The second environment has its own folder, and standard() follows it although the first is
    // still alive.
    EXPECT_FALSE(UserDefaults::standard().contains("cr-offline"));
  }
}

// ---- a restart: the values survive into another process -------------------------------

constexpr char kChildFileVariable[] = "CORVELLA_TEST_DEFAULTS_FILE";

TEST_F(UserDefaultsTest, ValuesSurviveARestartInAChildProcess) {
  {
    UserDefaults defaults(file_);
    defaults.set("cr-language", "da");
    defaults.set("cr-tileDataTimestamp-key", kDate);
    defaults.set("cr-offline", false);
  }
  ASSERT_EQ(testing::runTestInChildProcess("UserDefaultsChild.ReadsWhatTheParentWrote",
                                           {{kChildFileVariable, file_.string()}}),
            0);
  UserDefaults defaults(file_);
  // The child wrote this after the parent's last write, so finding it means that the parent went
  // back to the file.
  EXPECT_EQ(defaults.string("written-by-child"), "yes");
}

TEST(UserDefaultsChild, ReadsWhatTheParentWrote) {
  const char* file = std::getenv(kChildFileVariable);
  if (!file) GTEST_SKIP() << "runs only as the child of ValuesSurviveARestartInAChildProcess";
  UserDefaults defaults{std::filesystem::path(file)};
  EXPECT_EQ(defaults.string("cr-language"), "da");
  ASSERT_TRUE(defaults.date("cr-tileDataTimestamp-key"));
  EXPECT_EQ(defaults.date("cr-tileDataTimestamp-key")->time, kDate);
  // The read gives an optional, and one without a value does not equal false, so a lost entry
  // fails here.
  EXPECT_EQ(defaults.boolean("cr-offline"), false);
  defaults.set("written-by-child", "yes");
}

}  // namespace
}  // namespace corvella::platform
