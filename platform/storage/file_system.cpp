/*
 * Puts new content in place by one route: createTemporarySibling() makes a locked, uniquely named
 * file beside the target, the caller fills and flushes it, and a rename swaps it in, so the target
 * changes in a single step. The flock on the open descriptor tells a working writer from a dead
 * one, and removeStaleTemporaryFiles() deletes only what it can lock itself. The state shared
 * between threads is the set of folders this process has already cleaned. Most failures come back
 * as false or nullopt, with an errno value in the optional error argument.
 */
#include "platform/storage/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "platform/dispatch/dispatch.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform::fsx {

namespace fs = std::filesystem;

namespace {

bool fail(std::error_code* error, int err) {
  if (error) *error = std::error_code(err, std::generic_category());
  return false;
}

bool succeed(std::error_code* error) {
  if (error) error->clear();
  return true;
}

constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kTemporaryDigits = 16;

// A name for a temporary file beside `target` that no other writer picks.
fs::path temporarySibling(const fs::path& target) {
  // One generator per thread needs no lock. A forked child inherits its state and draws the same
  // numbers, so the name alone is no guarantee; O_EXCL in createTemporarySibling() settles a
  // clash.
  thread_local std::mt19937_64 random{std::random_device{}()};
  char digits[kTemporaryDigits];
  std::uint64_t value = random();
  // Fills from the last digit to the first, four bits each, so 16 digits use all 64 bits: 0x2F
  // gives fourteen zeros and then "2f".
  for (std::size_t i = kTemporaryDigits; i-- > 0; value >>= 4) digits[i] = "0123456789abcdef"[value & 0xF];
  std::string name = "." + target.filename().string();
  name += kTemporaryMarker;
  name.append(digits, kTemporaryDigits);
  return target.parent_path() / name;
}

bool isTemporaryName(std::string_view name) {
  // The shortest accepted name has 1 + 5 + 16 = 22 characters, which also keeps the subtractions
  // below from wrapping around. A target "a.json" gives ".a.json.tmp-" and 16 digits, 28
  // characters in all.
  if (!name.starts_with('.') || name.size() < kTemporaryMarker.size() + kTemporaryDigits + 1) return false;
  std::string_view digits = name.substr(name.size() - kTemporaryDigits);
  return name.substr(name.size() - kTemporaryDigits - kTemporaryMarker.size(), kTemporaryMarker.size()) ==
             kTemporaryMarker &&
         digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// True while `path` still names the file open as `fd`. lstat() looks at the name itself, so a
// symbolic link put there does not count as the file it points to.
bool sameFile(int fd, const fs::path& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Removes the folder's stale temporary files the first time this process writes there.
void removeStaleTemporaryFilesOnce(const fs::path& folder) {
  static Mutex mutex;  // the set of cleaned folders
  // Never destroyed: used to the end.
  static std::set<fs::path>* cleaned CORVELLA_PT_GUARDED_BY(mutex) = new std::set<fs::path>();
  {
    MutexLock lock(mutex);
    // The folder is marked before it is cleaned, so a second writer goes ahead without waiting;
    // its own temporary file is protected by its lock. The cleaning runs outside the mutex so that
    // a slow listing does not hold up writers to other folders.
    if (!cleaned->insert(folder).second) return;
  }
  removeStaleTemporaryFiles(folder);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies the file's content into `fd` and flushes it.
bool copyInto(const fs::path& source, int fd) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!writeAll(fd, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  int err = errno;
  ::close(in);
  // close() may overwrite errno, and the callers read it after this function returns.
  errno = err;
  return ok && ::fsync(fd) == 0;
}

}  // namespace

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file sets the fail bit on `content`, not on `in`, so it is returned as an empty
  // string and not as nullopt.
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

std::optional<TemporaryFile> createTemporarySibling(const fs::path& target, std::error_code* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temp = temporarySibling(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;  // a forked process drew the same name
    if (fd < 0) {
      fail(error, errno);
      return std::nullopt;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A cleaner that came between open() and flock() found the file unlocked and deleted
    // it: start again under a new name.
    if (sameFile(fd, temp)) {
      succeed(error);
      return TemporaryFile{std::move(temp), fd};
    }
    ::close(fd);
  }
  fail(error, EAGAIN);
  return std::nullopt;
}

void removeStaleTemporaryFiles(const fs::path& folder) {
  for (const auto& name : contentsOfDirectory(folder)) {
    if (!isTemporaryName(name)) continue;
    fs::path path = folder / name;
    // O_NONBLOCK keeps a FIFO with a matching name from blocking the open, and O_NOFOLLOW refuses
    // a symbolic link. A writer may rename its file and close it between this open and the lock;
    // the lock then succeeds, but sameFile() fails and nothing is deleted.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A writer at work holds the lock; a writer that was killed holds nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
}

bool writeAtomically(const fs::path& file, std::string_view bytes, std::error_code* error) {
  removeStaleTemporaryFilesOnce(file.parent_path());
  auto temp = createTemporarySibling(file, error);
  if (!temp) return false;
  // The flush comes before the rename; otherwise a power loss could leave the target's name on
  // incomplete content.
  bool ok = writeAll(temp->fd, bytes) && ::fsync(temp->fd) == 0;
  int err = errno;
  // The descriptor is closed only after the rename. Closing it first would drop the lock, and a
  // cleaner could delete the finished file before it reached its place.
  if (ok && ::rename(temp->path.c_str(), file.c_str()) == 0) {
    ::close(temp->fd);
    return succeed(error);
  }
  if (ok) err = errno;
  ::unlink(temp->path.c_str());
  ::close(temp->fd);
  return fail(error, err);
}

bool replaceItem(const fs::path& target, const fs::path& newFile, std::error_code* error) {
  if (::rename(newFile.c_str(), target.c_str()) == 0) return succeed(error);
  if (errno != EXDEV) return fail(error, errno);
  // Another file system: copy next to the target, then swap in one rename.
  auto temp = createTemporarySibling(target, error);
  if (!temp) return false;
  bool ok = copyInto(newFile, temp->fd) && ::rename(temp->path.c_str(), target.c_str()) == 0;
  int err = errno;
  if (!ok) ::unlink(temp->path.c_str());
  ::close(temp->fd);
  if (!ok) return fail(error, err);
  ::unlink(newFile.c_str());
  return succeed(error);
}

bool moveItem(const fs::path& from, const fs::path& to, std::error_code* error) {
  // Plain rename(2) would replace an existing empty folder; the move must fail instead.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return succeed(error);
  // EINVAL means that the file system does not support the flag, ENOSYS that the kernel lacks the
  // call. An existing `to` gives EEXIST and is reported here.
  if (errno != EINVAL && errno != ENOSYS) return fail(error, errno);
  // The file system cannot refuse to replace: check first (racy, but the best there is).
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return fail(error, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(error, errno);
  return succeed(error);
}

bool createDirectories(const fs::path& folder, std::error_code* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The outcome decides, not the result of create_directories(), which is also false when the
  // folder was already there.
  if (fs::is_directory(folder)) return succeed(error);
  return fail(error, ec ? ec.value() : ENOTDIR);
}

bool exists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> fileSize(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::string> contentsOfDirectory(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened sets `ec` at once and the loop never starts; an error midway
  // ends it with the names gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint64_t totalSize(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    struct stat st;
    // lstat() counts a symbolic link by its own size, not its target's. A subfolder reported as
    // 4096 bytes with a 100-byte file in it adds 4196.
    if (::lstat(it->path().c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

bool removeItem(const fs::path& path, std::error_code* error) {
  std::error_code ec;
  fs::remove_all(path, ec);
  struct stat st;
  // Success means that the path is gone, so removing something that never existed also succeeds.
  if (::lstat(path.c_str(), &st) != 0) return succeed(error);
  return fail(error, ec ? ec.value() : ENOTEMPTY);
}

void removeByMovingAside(const fs::path& folder, std::string_view extension, std::function<void()> done) {
  fs::path aside = folder;
  // Appending with += adds no separator: "tiles" becomes its sibling "tiles.DELETED", not an entry
  // inside it.
  aside += ".";
  aside += std::string(extension);
  if (moveItem(folder, aside)) {
    DispatchQueue::global(Qos::Utility).async([aside, done = std::move(done)] {
      removeItem(aside);
      if (done) done();
    });
    return;
  }
  removeItem(folder);
  // On this path `done` runs on the caller's thread before the call returns, so the caller must
  // not hold a lock that `done` takes.
  if (done) done();
}

}  // namespace corvella::platform::fsx
