#pragma once
// File-system helpers with the semantics the caches rely on: a reader sees either the
// old or the new complete file, a replaced file keeps none of the old file's extended
// attributes, and folders of cached content are deleted by moving them aside first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvella::platform::fsx {

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Writes `bytes` to a temporary file in the target's folder, flushes it and renames it
// over the target. The target is a new file afterwards (its old attributes are gone).
// The folder must exist. The first write into a folder in a process also removes the
// temporary files that interrupted writes left there (removeStaleTemporaryFiles).
bool writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                     std::error_code* error = nullptr);

// Puts `newFile` in the place of `target` (which may exist), keeping only the new file's
// own metadata. Across file systems the content is copied next to the target first, so
// the swap itself stays atomic.
bool replaceItem(const std::filesystem::path& target, const std::filesystem::path& newFile,
                 std::error_code* error = nullptr);

// A new, empty temporary file beside `target`, named "." + the target's name + ".tmp-" and
// 16 random hex digits, open for writing. It is locked for as long as `fd` stays open, so
// that removeStaleTemporaryFiles() never takes it from a writer still at work; the writer
// closes `fd` and renames or deletes the file.
struct TemporaryFile {
  std::filesystem::path path;
  int fd = -1;
};
std::optional<TemporaryFile> createTemporarySibling(const std::filesystem::path& target,
                                                    std::error_code* error = nullptr);

// Deletes the temporary files of createTemporarySibling() in `folder` whose writer is gone
// (a write or download interrupted by a crash or a kill); files of writers still at work,
// in this process or another, stay. Writes call it for their folder once per process; call
// it when opening a folder of written files.
void removeStaleTemporaryFiles(const std::filesystem::path& folder);

// Renames `from` to `to`; fails when `to` exists, also when it is an empty folder.
bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
              std::error_code* error = nullptr);

// Creates the folder and any missing parents; true when it exists afterwards.
bool createDirectories(const std::filesystem::path& folder, std::error_code* error = nullptr);

bool exists(const std::filesystem::path& path);  // follows symbolic links
bool isDirectory(const std::filesystem::path& path);
std::optional<std::uint64_t> fileSize(const std::filesystem::path& file);

// The names of the folder's own entries, sorted; empty when it cannot be listed.
std::vector<std::string> contentsOfDirectory(const std::filesystem::path& folder);

// The sizes the file system reports for every entry below `folder`, files and folders
// alike, at every depth. 0 for an empty or missing folder; unreadable entries add 0.
std::uint64_t totalSize(const std::filesystem::path& folder);

// Deletes a file or a folder with everything in it. True when nothing is left.
bool removeItem(const std::filesystem::path& path, std::error_code* error = nullptr);

// Removes a folder without making the caller wait: it is renamed to
// "<folder>.<extension>" and deleted on the low-priority global queue. When the rename
// fails (no such folder, or the twin of an earlier removal is still there) the folder is
// deleted in place before the call returns. `done`, when given, runs once the deletion
// has ended (on the queue that did it).
void removeByMovingAside(const std::filesystem::path& folder, std::string_view extension = "DELETED",
                         std::function<void()> done = {});

}  // namespace corvella::platform::fsx
