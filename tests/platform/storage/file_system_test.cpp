/*
 * Runs the fsx file helpers on real files in a temporary folder: atomic writes, replacing, moving,
 * listing, sizes and removal. Inode numbers and extended attributes tell a replaced file from one
 * rewritten in place. One test starts a child process that ends in the middle of a write, then
 * checks which temporary files the next write clears away; the child is a test in this same
 * program that skips itself unless a variable names the folder. The move-aside tests run the main
 * queue until the completion callback has set a flag.
 */
#include "platform/storage/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/storage/xattr.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::platform {
namespace {

namespace fs = std::filesystem;

// Gives 0 when stat() fails. The caller checks the file's content before it compares inodes, so a
// vanished file is not taken for a new one.
ino_t inodeOf(const fs::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

class FileSystemTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env_;
  // Refers into env_, which therefore has to be declared first.
  const testing::TempDir& dir_ = env_.root();
};

TEST_F(FileSystemTest, AtomicWriteReplacesTheFileWithANewOneAndLeavesNoTemporary) {
  fs::path file = dir_.write("data/file.json", "old");
  ASSERT_TRUE(ExtendedAttributes::set(file, "url", std::string_view("http://old")));
  ino_t before = inodeOf(file);

  ASSERT_TRUE(fsx::writeAtomically(file, "new content"));
  EXPECT_EQ(fsx::readFile(file), "new content");
  // Another inode means that the path now names another file: the old bytes were not written over,
  // so a reader that still has the old file open keeps it whole.
  EXPECT_NE(inodeOf(file), before);
  EXPECT_EQ(ExtendedAttributes::get(file, "url"), std::nullopt);  // the old file's attribute went with it
  // A temporary left beside the target would show up here, as the listing includes names that
  // start with a dot.
  EXPECT_EQ(fsx::contentsOfDirectory(dir_ / "data"), std::vector<std::string>{"file.json"});

  std::error_code error;
  // The parent folder is not made on demand: the write fails and hands the reason back through the
  // error argument.
  EXPECT_FALSE(fsx::writeAtomically(dir_ / "missing-folder" / "f", "x", &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(FileSystemTest, ReplaceItemPutsTheNewFileInPlaceWithOnlyItsOwnAttributes) {
  fs::path target = dir_.write("target", "old");
  fs::path download = dir_.write("download.tmp", "new");
  // One attribute on each file, under different names, shows afterwards whose attributes the
  // target carries.
  ExtendedAttributes::set(target, "last-modified", std::string_view("yesterday"));
  ExtendedAttributes::set(download, "mine", std::string_view("kept"));

  ASSERT_TRUE(fsx::replaceItem(target, download));
  EXPECT_EQ(fsx::readFile(target), "new");
  EXPECT_FALSE(fsx::exists(download));
  EXPECT_EQ(ExtendedAttributes::get(target, "last-modified"), std::nullopt);
  EXPECT_EQ(ExtendedAttributes::get(target, "mine"), "kept");
}

TEST_F(FileSystemTest, MoveRefusesToReplaceAnExistingEmptyFolder) {
  fs::create_directories(dir_ / "from" / "inner");
  // Empty on purpose: POSIX rename() silently replaces an empty folder, so a plain rename would
  // succeed here where moveItem has to report file_exists.
  fs::create_directories(dir_ / "to");
  std::error_code error;
  EXPECT_FALSE(fsx::moveItem(dir_ / "from", dir_ / "to", &error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_TRUE(fsx::isDirectory(dir_ / "from" / "inner"));

  EXPECT_TRUE(fsx::moveItem(dir_ / "from", dir_ / "elsewhere"));
  EXPECT_TRUE(fsx::isDirectory(dir_ / "elsewhere" / "inner"));
}

TEST_F(FileSystemTest, ListsOneLevelAndSumsEveryEntryBelowAFolder) {
  dir_.write("tree/b.bin", std::string(100, 'x'));
  dir_.write("tree/a/deep/c.bin", std::string(20, 'y'));
  ASSERT_TRUE(fsx::createDirectories(dir_ / "tree" / "empty" / "x"));

  EXPECT_EQ(fsx::contentsOfDirectory(dir_ / "tree"), (std::vector<std::string>{"a", "b.bin", "empty"}));
  EXPECT_TRUE(fsx::contentsOfDirectory(dir_ / "nothing-here").empty());

  // A folder's own size differs between file systems, so it is read rather than written down. The
  // expected total is 100 + 20 bytes of files plus the four folders below tree; tree itself does
  // not count, just as the childless empty/x sums to 0.
  std::uint64_t folders = 0;
  for (auto sub : {"a", "a/deep", "empty", "empty/x"}) folders += *fsx::fileSize(dir_ / "tree" / sub);
  EXPECT_EQ(fsx::totalSize(dir_ / "tree"), 120 + folders);
  EXPECT_EQ(fsx::totalSize(dir_ / "tree" / "empty" / "x"), 0u);
  EXPECT_EQ(fsx::totalSize(dir_ / "nothing-here"), 0u);

  EXPECT_EQ(fsx::fileSize(dir_ / "tree" / "b.bin"), 100u);
  // A missing path has no value here, while totalSize gives 0 for a missing folder and an empty
  // one alike.
  EXPECT_EQ(fsx::fileSize(dir_ / "nothing-here"), std::nullopt);
  EXPECT_TRUE(fsx::isDirectory(dir_ / "tree" / "a"));
  EXPECT_FALSE(fsx::isDirectory(dir_ / "tree" / "b.bin"));
  EXPECT_TRUE(fsx::removeItem(dir_ / "tree"));
  EXPECT_FALSE(fsx::exists(dir_ / "tree"));
  EXPECT_TRUE(fsx::removeItem(dir_ / "tree"));  // nothing left is success
}

// ---- temporary files of interrupted writes ----------------------------------------------

constexpr char kInterruptedFolderVariable[] = "CORVELLA_TEST_INTERRUPTED_WRITE_FOLDER";

// A writer killed in the middle of its write leaves its temporary file beside the target.
// The next write into that folder (in this process, the first one) removes it; the files of
// writers still at work, and files that only look alike, stay.
TEST_F(FileSystemTest, TemporaryFilesOfAKilledWriterGoAtTheFoldersNextWrite) {
  fs::path folder = dir_ / "dataset";
  ASSERT_TRUE(fsx::createDirectories(folder));
  // Status 0 alone does not prove that the child wrote, since a skipped test ends with 0 too; the
  // listing below does.
  ASSERT_EQ(testing::runTestInChildProcess("FileSystemChild.DiesInTheMiddleOfAWrite",
                                           {{kInterruptedFolderVariable, folder.string()}}),
            0);
  auto leftBehind = fsx::contentsOfDirectory(folder);
  ASSERT_EQ(leftBehind.size(), 1u);
  EXPECT_TRUE(leftBehind[0].starts_with(".venues.json.tmp-")) << leftBehind[0];

  // The descriptor stays open, and the lock with it, which marks this file as belonging to a live
  // writer.
  auto atWork = fsx::createTemporarySibling(folder / "graph.json");  // another writer, still writing
  ASSERT_TRUE(atWork);
  dir_.write("dataset/.notes.tmp-draft", "not ours");

  ASSERT_TRUE(fsx::writeAtomically(folder / "venues.json", "[]"));
  // Names come back sorted, so the temporary for graph.json stands before .notes.tmp-draft.
  EXPECT_EQ(fsx::contentsOfDirectory(folder),
            (std::vector<std::string>{atWork->path.filename().string(), ".notes.tmp-draft", "venues.json"}));

  ::close(atWork->fd);  // the writer is gone now without renaming its file
  // Called directly, because this process has already made its first write into the folder and a
  // further write would not clean up again.
  fsx::removeStaleTemporaryFiles(folder);
  EXPECT_EQ(fsx::contentsOfDirectory(folder), (std::vector<std::string>{".notes.tmp-draft", "venues.json"}));
}

TEST(FileSystemChild, DiesInTheMiddleOfAWrite) {
  const char* folder = std::getenv(kInterruptedFolderVariable);
  if (!folder)
    GTEST_SKIP() << "runs only as the child of TemporaryFilesOfAKilledWriterGoAtTheFoldersNextWrite";
  auto temp = fsx::createTemporarySibling(fs::path(folder) / "venues.json");
  ASSERT_TRUE(temp);
  // Seven bytes: the start of a JSON list that never gets its end.
  ASSERT_EQ(::write(temp->fd, "[{\"id\":", 7), 7);
  // Reached only if the checks above held. A failed one returns from the test, and the program
  // then ends with a failing status that the parent sees.
  std::_Exit(0);  // as a kill would: no clean-up, the lock goes with the process
}

class MoveAsideTest : public FileSystemTest {
 protected:
  testing::TestPlatform platform_;
  fs::path folder_ = dir_ / "datasets" / "key";
  // Where the folder is moved to: its own name, a dot and the suffix handed to
  // removeByMovingAside, so key becomes key.DELETED.
  fs::path twin_ = dir_ / "datasets" / "key.DELETED";

  // Removes the folder and waits (on a condition) for the deletion to end.
  void removeAndWait() {
    // The callback shares ownership of the flag: should the wait give up and this function return,
    // a late callback still writes to live memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    fsx::removeByMovingAside(folder_, "DELETED", [done] { *done = true; });
    ASSERT_TRUE(platform_.runMainUntil([&] { return done->load(); }));
  }
};

TEST_F(MoveAsideTest, MovesTheFolderAsideAtOnceAndDeletesItInTheBackground) {
  dir_.write("datasets/key/a/file", "content");
  auto done = std::make_shared<std::atomic<bool>>(false);
  fsx::removeByMovingAside(folder_, "DELETED", [done] { *done = true; });
  EXPECT_FALSE(fsx::exists(folder_)) << "gone when the call returns";
  // The folder may be made anew at once; the background deletion leaves it alone.
  dir_.write("datasets/key/fresh", "new");
  ASSERT_TRUE(platform_.runMainUntil([&] { return done->load(); }));
  EXPECT_FALSE(fsx::exists(twin_));
  EXPECT_EQ(fsx::readFile(folder_ / "fresh"), "new");
}

TEST_F(MoveAsideTest, DeletesInPlaceWhenTheTwinOfAnEarlierRemovalStillExists) {
  dir_.write("datasets/key/file", "content");
  ASSERT_TRUE(fsx::createDirectories(twin_));  // empty: a plain rename would replace it
  removeAndWait();
  EXPECT_FALSE(fsx::exists(folder_));
  // The twin is left as it was, so the folder was deleted under its own name and not renamed onto
  // it.
  EXPECT_TRUE(fsx::isDirectory(twin_));
}

TEST_F(MoveAsideTest, AMissingFolderChangesNothing) {
  // The callback has to run even with nothing to delete, or the wait inside would fail.
  removeAndWait();
  EXPECT_FALSE(fsx::exists(folder_));
  EXPECT_FALSE(fsx::exists(twin_));
}

}  // namespace
}  // namespace corvella::platform
