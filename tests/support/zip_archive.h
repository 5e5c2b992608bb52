#pragma once
// Writes zip archives in memory with minizip, for servers that hand out packages.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvella::testing {

struct ZipEntry {
  std::string name;  // path inside the archive
  std::string content;
  // Stored as made on Unix with this mode (file type and permission bits, e.g.
  // S_IFLNK | 0777 for a symbolic link whose target is `content`); none: no mode.
  std::optional<std::uint32_t> unixMode = std::nullopt;
};

// A zip archive of the entries, in their order, deflated, each dated `modified` (UTC).
// The same arguments always give the same bytes. Throws std::runtime_error on failure.
std::string zipArchive(const std::vector<ZipEntry>& entries, std::chrono::sys_seconds modified);

// The archive with its first entry's declared checksum and uncompressed size raised by the
// given amounts, in its local header and in the directory alike: a size raised describes
// an entry whose data ends before its declared size.
std::string withFirstEntryDeclaring(std::string zip, std::uint32_t crcDelta, std::uint32_t sizeDelta);

}  // namespace corvella::testing
