/*
 * Unpacking makes two walks over the archive's directory through one minizip handle. readEntries
 * turns each directory record into an Entry or stops with an error, and extractZipArchive then
 * walks again from the first file, pairing the n-th record with the n-th Entry. For each pair,
 * makeFolders prepares the parent folders and writeEntry inflates whatever record the handle
 * currently stands on, so the handle's position and the index must advance together. Helpers
 * report failure as a filled optional, which callers pass straight up; nullopt means carry on.
 */
#include "platform/storage/zip_extract.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "platform/net/http.h"

namespace corvella::platform {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what makes this one visible to others.
const char* const HXZipErrorDomain = "HXZipErrorDomain";

namespace {

namespace fs = std::filesystem;

constexpr int kHostUnix = 3;
constexpr int kHostMacOS = 19;
constexpr std::size_t kChunk = 64 * 1024;
// Extracted files get the cache's usual mode, whatever the archive says.
constexpr mode_t kFileMode = 0644;

HXError zipError(std::int64_t code, std::string description) {
  return HXError(HXZipErrorDomain, code, {{HXErrorDescriptionKey, std::move(description)}});
}

// Owns the minizip handle, so every early return in extractZipArchive closes it. The handle is
// null when the open failed, which the caller must test before use. Copying is deleted because two
// owners would close the same handle twice.
struct Archive {
  explicit Archive(const fs::path& path) : handle(unzOpen64(path.c_str())) {}
  ~Archive() {
    if (handle) unzClose(handle);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  unzFile handle;
};

struct Entry {
  std::string name;                // as stored, for messages
  std::vector<std::string> parts;  // the relative path below the folder
  bool isFolder = false;
  std::chrono::sys_seconds modified{};
  std::uint64_t size = 0;  // the uncompressed size the directory declares
  std::uint32_t crc = 0;   // the checksum of that content
};

// The entry's path below the folder, or nullopt when it would leave it.
std::optional<std::vector<std::string>> relativeParts(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // a drive letter
  // Both slashes separate parts, and empty or "." parts vanish: "a/./b//c.txt" gives a, b, c.txt.
  // A name that leaves no part, such as "./", is refused like one with "..".
  std::vector<std::string> parts;
  std::string part;
  auto take = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!take()) return std::nullopt;
    } else {
      part.push_back(c);
    }
  }
  // The last part has no separator after it, so it is taken here; after a trailing slash it is
  // empty and adds nothing.
  if (!take() || parts.empty()) return std::nullopt;
  return parts;
}

bool isSymbolicLink(const unz_file_info64& info) {
  // The high byte of the version field names the system that made the entry: 0x0314 gives 3. Only
  // for the two Unix-like hosts are the upper 16 bits of the external attributes read as a mode:
  // 0xA1FF0000 gives 0xA1FF, whose type bits mark a link.
  const int host = static_cast<int>(info.version >> 8);
  if (host != kHostUnix && host != kHostMacOS) return false;
  const auto mode = static_cast<mode_t>(info.external_fa >> 16);
  return (mode & S_IFMT) == S_IFLNK;
}

std::chrono::sys_seconds modificationTime(const tm_unz& date) {
  using namespace std::chrono;
  // minizip counts months from 0, hence the + 1. An impossible date, such as 30 February or month
  // zero, falls back to the 1970 epoch instead of failing the entry. The fields are taken as UTC.
  const year_month_day day{year(static_cast<int>(date.tm_year)), month(date.tm_mon + 1),
                           std::chrono::day(date.tm_mday)};
  if (!day.ok()) return sys_seconds{};
  return sys_days(day) + hours(date.tm_hour) + minutes(date.tm_min) + seconds(date.tm_sec);
}

// Reads the archive's directory and checks every entry before anything is written.
std::optional<HXError> readEntries(unzFile zip, const ZipLimits& limits, std::vector<Entry>& entries) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
    return zipError(ZipErrorCode::Unreadable, "no zip directory");
  if (global.number_entry > limits.maxEntries) {
    return zipError(ZipErrorCode::TooManyEntries, std::to_string(global.number_entry) + " entries");
  }
  std::uint64_t declared = 0;
  int status = unzGoToFirstFile(zip);
  for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
    // The count checked above is only what the archive claims, so the walk counts for itself as
    // well.
    if (entries.size() >= limits.maxEntries) {
      return zipError(ZipErrorCode::TooManyEntries,
                      "more than " + std::to_string(limits.maxEntries) + " entries");
    }
    unz_file_info64 info{};
    // The first call only learns the name's length; the second fills a buffer of that size. Either
    // break leaves status at UNZ_OK, which the check after the loop turns into Corrupt.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      break;
    }
    name.resize(info.size_filename);
    auto parts = relativeParts(name);
    // A zero byte would cut the path short in the C file calls, so the name used would differ from
    // the one checked.
    if (!parts || name.find('\0') != std::string::npos) {
      return zipError(ZipErrorCode::UnsafeEntry, "entry \"" + name + "\" would leave the folder");
    }
    if (isSymbolicLink(info)) return zipError(ZipErrorCode::UnsafeEntry, "entry \"" + name + "\" is a link");
    if (info.flag & 1) return zipError(ZipErrorCode::Unsupported, "entry \"" + name + "\" is encrypted");
    declared += info.uncompressed_size;
    // The entry's own size is tested too because the sum can wrap: 1 GiB plus an entry declaring
    // 2^64 - 1 GiB adds up to 0.
    if (info.uncompressed_size > limits.maxTotalBytes || declared > limits.maxTotalBytes) {
      return zipError(ZipErrorCode::TooLarge, "more than " + std::to_string(limits.maxTotalBytes) + " bytes");
    }
    // back() needs a non-empty name, which relativeParts has already ensured.
    const bool isFolder = name.back() == '/' || name.back() == '\\';
    entries.push_back({name, std::move(*parts), isFolder, modificationTime(info.tmu_date),
                       info.uncompressed_size, static_cast<std::uint32_t>(info.crc)});
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return zipError(ZipErrorCode::Corrupt, "damaged zip directory");
  return std::nullopt;
}

// Makes the folders of `parts` below `root`, refusing any that exists as a link or a file.
std::optional<HXError> makeFolders(const fs::path& root, const std::vector<std::string>& parts,
                                   std::size_t count, const std::string& entry) {
  fs::path path = root;
  // Goes one level at a time so that each is examined without following links. For "a/b/c.txt"
  // with count 2 it looks at a, then a/b.
  for (std::size_t i = 0; i < count; ++i) {
    path /= parts[i];
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) {
      return zipError(ZipErrorCode::UnsafeEntry, "entry \"" + entry + "\" passes through a link");
    }
    if (fs::is_directory(status)) continue;
    if (fs::exists(status) || !fs::create_directory(path, ec)) {
      return zipError(ZipErrorCode::WriteFailed, "cannot make the folder of \"" + entry + "\"");
    }
  }
  return std::nullopt;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
  // write may accept fewer bytes than asked or be interrupted by a signal, so the rest is retried:
  // 65536 bytes with 4096 accepted leaves 61440.
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Inflates the current entry into a temporary file beside `target` and renames it over
// the target. minizip never inflates more than the size the directory declares (a larger
// stream fails its checksum), so the sizes checked before extraction bound what is written.
// minizip checks the checksum only when the whole declared size came out, and ends quietly
// when the entry's data stops short; so the size and the checksum of what was written are
// checked here, and an entry that is not whole leaves nothing behind.
std::optional<HXError> writeEntry(unzFile zip, const Entry& entry, const fs::path& target) {
  if (unzOpenCurrentFile(zip) != UNZ_OK)
    return zipError(ZipErrorCode::Corrupt, "cannot read \"" + entry.name + "\"");
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkstemp replaces the X's in place, so temp then holds the real name.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    unzCloseCurrentFile(zip);
    return zipError(ZipErrorCode::WriteFailed, "cannot write \"" + entry.name + "\"");
  }
  std::optional<HXError> failure;
  // mkstemp creates the file readable by its owner only; fchmod sets the mode regardless of the
  // umask.
  if (::fchmod(fd, kFileMode) != 0)
    failure = zipError(ZipErrorCode::WriteFailed, "cannot write \"" + entry.name + "\"");
  std::vector<char> buffer(kChunk);
  std::uint64_t written = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!failure) {
    int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) failure = zipError(ZipErrorCode::Corrupt, "cannot inflate \"" + entry.name + "\"");
    if (n <= 0) break;
    written += static_cast<std::uint64_t>(n);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
      failure = zipError(ZipErrorCode::WriteFailed, "cannot write \"" + entry.name + "\"");
    }
  }
  // Closed on failure too, since the handle must be free for the next entry. The first failure
  // found is kept; later checks run only while there is none.
  const int closed = unzCloseCurrentFile(zip);
  if (!failure && written != entry.size) {
    failure = zipError(ZipErrorCode::Corrupt, "\"" + entry.name + "\" ends after " + std::to_string(written) +
                                                  " of its " + std::to_string(entry.size) + " bytes");
  }
  if (!failure && (closed != UNZ_OK || crc != entry.crc))
    failure = zipError(ZipErrorCode::Corrupt, "checksum of \"" + entry.name + "\"");
  // close comes first in the condition so that it runs even after a failure; it can also report a
  // write error that surfaced late.
  if (::close(fd) != 0 && !failure)
    failure = zipError(ZipErrorCode::WriteFailed, "cannot write \"" + entry.name + "\"");
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) {
    failure = zipError(ZipErrorCode::WriteFailed, "cannot store \"" + entry.name + "\"");
  }
  if (failure) {
    ::unlink(temp.c_str());
    return failure;
  }
  std::error_code ignored;
  // Setting the time is best effort: the content is already in place, so an error here does not
  // fail the entry.
  fs::last_write_time(target, fs::file_time_type::clock::from_sys(entry.modified), ignored);
  return std::nullopt;
}

}  // namespace

std::optional<HXError> extractZipArchive(const fs::path& archive, const fs::path& folder,
                                         const ZipLimits& limits, const std::function<bool()>& cancelled) {
  Archive zip(archive);
  if (!zip.handle)
    return zipError(ZipErrorCode::Unreadable, "not a zip archive: " + archive.filename().string());
  std::vector<Entry> entries;
  if (auto failure = readEntries(zip.handle, limits, entries)) return failure;

  std::error_code ec;
  // The error code is not examined, because the is_directory test that follows decides.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) return zipError(ZipErrorCode::WriteFailed, "cannot make " + folder.string());
  std::size_t index = 0;
  for (int status = unzGoToFirstFile(zip.handle); status == UNZ_OK && index < entries.size();
       status = unzGoToNextFile(zip.handle), ++index) {
    const Entry& entry = entries[index];
    if (cancelled && cancelled())
      return zipError(ZipErrorCode::Cancelled, "cancelled before \"" + entry.name + "\"");
    // A file's last part is its own name, so "maps/a/1.png" needs 2 folders of its 3 parts, while
    // "maps/a/" needs both of its 2.
    const std::size_t folders = entry.isFolder ? entry.parts.size() : entry.parts.size() - 1;
    if (auto failure = makeFolders(folder, entry.parts, folders, entry.name)) return failure;
    if (entry.isFolder) continue;
    fs::path target = folder;
    for (const auto& part : entry.parts) target /= part;
    // rename cannot put a file over a folder, so this is reported plainly. A link at the target is
    // not followed here and is itself replaced by the rename.
    if (fs::is_directory(fs::symlink_status(target, ec))) {
      return zipError(ZipErrorCode::WriteFailed, "a folder stands in the place of \"" + entry.name + "\"");
    }
    if (auto failure = writeEntry(zip.handle, entry, target)) return failure;
  }
  // The second walk ended before reaching every Entry, so the extraction is incomplete even though
  // no single entry failed.
  if (index != entries.size()) return zipError(ZipErrorCode::Corrupt, "damaged zip directory");
  return std::nullopt;
}

}  // namespace corvella::platform
