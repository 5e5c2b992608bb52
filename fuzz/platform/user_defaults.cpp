// Outside bytes as the user-defaults file: read every value, write one (which writes back
// everything read), read again.
#include "platform/storage/user_defaults.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_entry.h"
#include "platform/foundation/log.h"
#include "platform/storage/file_system.h"

namespace {

const std::filesystem::path& defaultsFile() {
  static const std::filesystem::path file = [] {
    // Memory-backed when the machine has it: every write flushes the file to its disk.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    auto folder = base / ("corvella-fuzz-defaults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    static const std::filesystem::path created = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(created, ignored);
    });
    corvella::platform::setLogSink(
        [](corvella::platform::LogLevel, std::string_view) {});  // "unreadable file" lines by the million
    return folder / "user-defaults.json";
  }();
  return file;
}

void readEverything(const corvella::platform::UserDefaults& defaults) {
  for (const auto& key : defaults.keys()) {
    defaults.object(key);
    defaults.string(key);
    defaults.integer(key);
    defaults.number(key);
    defaults.date(key);
    defaults.stringArray(key);
    defaults.dictionary(key);
  }
}

}  // namespace

CORVELLA_FUZZ_ENTRY(user_defaults) {
  const auto& file = defaultsFile();
  // A new file each time (a new inode), so the store reads it again.
  if (!corvella::platform::fsx::writeAtomically(file,
                                                std::string_view(reinterpret_cast<const char*>(data), size)))
    return 0;
  corvella::platform::UserDefaults defaults(file);
  readEverything(defaults);
  auto before = defaults.keys();
  if (defaults.set("cr-fuzz",
                   std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 16)))) {
    // The write kept every value that was read.
    for (const auto& key : before) {
      if (key != "cr-fuzz" && !defaults.contains(key)) __builtin_trap();
    }
  }
  readEverything(corvella::platform::UserDefaults(file));
  return 0;
}
