#include "platform/storage/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/dispatch/dispatch.h"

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

// A name for a temporary file beside `target` that no other writer picks.
fs::path temporarySibling(const fs::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::ostringstream name;
  name << "." << target.filename().string() << ".tmp-" << std::hex << random();
  return target.parent_path() / name.str();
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

}  // namespace

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

bool writeAtomically(const fs::path& file, std::string_view bytes, std::error_code* error) {
  fs::path temp = temporarySibling(file);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, errno);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return succeed(error);
  if (ok) err = errno;
  ::unlink(temp.c_str());
  return fail(error, err);
}

bool replaceItem(const fs::path& target, const fs::path& newFile, std::error_code* error) {
  if (::rename(newFile.c_str(), target.c_str()) == 0) return succeed(error);
  if (errno != EXDEV) return fail(error, errno);
  // Another file system: copy next to the target, then swap in one rename.
  fs::path temp = temporarySibling(target);
  std::error_code ec;
  fs::copy_file(newFile, temp, ec);
  if (ec || ::rename(temp.c_str(), target.c_str()) != 0) {
    int err = ec ? ec.value() : errno;
    ::unlink(temp.c_str());
    return fail(error, err);
  }
  ::unlink(newFile.c_str());
  return succeed(error);
}

bool moveItem(const fs::path& from, const fs::path& to, std::error_code* error) {
  // Plain rename(2) would replace an existing empty folder; the move must fail instead.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return succeed(error);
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
    if (::lstat(it->path().c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

bool removeItem(const fs::path& path, std::error_code* error) {
  std::error_code ec;
  fs::remove_all(path, ec);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return succeed(error);
  return fail(error, ec ? ec.value() : ENOTEMPTY);
}

void removeByMovingAside(const fs::path& folder, std::string_view extension, std::function<void()> done) {
  fs::path aside = folder;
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
  if (done) done();
}

}  // namespace corvella::platform::fsx
