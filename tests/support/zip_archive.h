#pragma once
// Writes zip archives in memory with minizip, for servers that hand out packages.
#include <chrono>
#include <string>
#include <vector>

namespace corvella::testing {

struct ZipEntry {
  std::string name;  // path inside the archive
  std::string content;
};

// A zip archive of the entries, in their order, deflated, each dated `modified` (UTC).
// The same arguments always give the same bytes. Throws std::runtime_error on failure.
std::string zipArchive(const std::vector<ZipEntry>& entries, std::chrono::sys_seconds modified);

}  // namespace corvella::testing
