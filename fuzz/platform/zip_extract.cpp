// Outside bytes as a tile package: extracted into a fresh folder with small limits.
// Whatever the archive holds, nothing lands outside that folder and no link is made.
#include "platform/storage/zip_extract.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_entry.h"

namespace {

namespace fs = std::filesystem;

const fs::path& sandbox() {
  static const fs::path folder = [] {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto made = base / ("corvella-fuzz-zip-" + std::to_string(::getpid()));
    fs::create_directories(made);
    static const fs::path created = made;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(created, ignored);
    });
    return made;
  }();
  return folder;
}

}  // namespace

CORVELLA_FUZZ_ENTRY(zip_extract) {
  const fs::path archive = sandbox() / "package.zip";
  const fs::path target = sandbox() / "package";
  std::error_code ignored;
  fs::remove_all(target, ignored);
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  corvella::platform::ZipLimits limits;
  limits.maxTotalBytes = 1 << 20;
  limits.maxEntries = 256;
  corvella::platform::extractZipArchive(archive, target, limits);
  // Only the archive and the target folder are in the sandbox.
  for (const auto& entry : fs::directory_iterator(sandbox())) {
    if (entry.path() != archive && entry.path() != target) __builtin_trap();
  }
  if (fs::is_directory(target)) {
    for (const auto& entry : fs::recursive_directory_iterator(target))
      if (entry.is_symlink()) __builtin_trap();
  }
  fs::remove_all(target, ignored);
  return 0;
}
