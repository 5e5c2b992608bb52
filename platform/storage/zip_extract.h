#pragma once
// Extracting zip archives that come from outside (tile packages) into a folder.
//
// Every entry must stay inside the folder: names that are absolute ("/x", "\x", "C:x"),
// that hold a ".." component, or that are symbolic links are refused, and nothing is
// written through a symbolic link found in the folder. Only the files' content and their
// modification times are restored: no mode bits (files are 0644), no owners. The archive is checked as a
// whole before anything is written (names, kinds, entry count, the sizes its headers
// declare). Each entry must inflate to exactly the size its header declares, with the
// checksum it declares; one that is cut short or damaged fails the extraction. Each file is
// written to a temporary file beside its target and renamed over it once it is whole, so no
// half-written or damaged file is ever left under an entry's name, and the temporary file
// of a failed entry is removed; existing files of the same names are replaced.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/foundation/error.h"

namespace corvella::platform {

extern const char* const HXZipErrorDomain;

namespace ZipErrorCode {
inline constexpr std::int64_t Unreadable = 1;      // not a zip archive, or it cannot be opened
inline constexpr std::int64_t Corrupt = 2;         // a damaged entry, or a checksum that does not match
inline constexpr std::int64_t UnsafeEntry = 3;     // an entry that would leave the folder, or a link
inline constexpr std::int64_t Unsupported = 4;     // an encrypted entry
inline constexpr std::int64_t TooManyEntries = 5;  // over ZipLimits::maxEntries
inline constexpr std::int64_t TooLarge = 6;        // over ZipLimits::maxTotalBytes
inline constexpr std::int64_t WriteFailed = 7;     // the file system refused a folder or file
inline constexpr std::int64_t Cancelled = 8;       // the caller's cancel check answered true
}  // namespace ZipErrorCode

// What one extraction may produce. The defaults hold the largest tile package a venue
// needs with room to spare, and stop an archive built to fill the disk.
struct ZipLimits {
  std::uint64_t maxTotalBytes = 2ull * 1024 * 1024 * 1024;  // 2 GiB of inflated content
  std::uint64_t maxEntries = 500000;                        // files and folders
};

// Extracts every entry of `archive` below `folder` (created when missing). nullopt on
// success; otherwise an error of HXZipErrorDomain whose description names the entry.
// After a failure found while writing, entries written before it stay. `cancelled`, when
// given, is asked before each entry is written (from the extracting thread); once it
// answers true the extraction stops with ZipErrorCode::Cancelled.
std::optional<HXError> extractZipArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder, const ZipLimits& limits = {},
                                         const std::function<bool()>& cancelled = {});

}  // namespace corvella::platform
