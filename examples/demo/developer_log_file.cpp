/*
 * Writes each developer log line, prefixed with its level, to a file through a sink handed to the
 * platform. The sink shares ownership of the file and of a mutex, so both outlive the function
 * that opened them.
 */
#include "developer_log_file.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/log.h"

namespace platform = corvella::platform;

namespace {

const char* levelName(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::Debug:
      return "debug";
    case platform::LogLevel::Info:
      return "info";
    case platform::LogLevel::Warning:
      return "warning";
    case platform::LogLevel::Error:
      return "error";
    case platform::LogLevel::Fault:
      return "fault";
  }
  return "info";
}

}  // namespace

bool routeDeveloperLogToFile(const std::filesystem::path& file) {
  // Kept open until the process ends: pool threads may log while it exits.
  std::shared_ptr<std::FILE> out(std::fopen(file.c_str(), "w"), [](std::FILE* f) {
    // A shared_ptr built with a deleter runs it even for a null pointer, so a failed open gets
    // here too.
    if (f) std::fclose(f);
  });
  if (!out) return false;
  auto mutex = std::make_shared<std::mutex>();
  platform::setLogSink([out, mutex](platform::LogLevel level, std::string_view line) {
    const std::string text = std::string(levelName(level)) + ": " + std::string(line) + "\n";
    // Taken after the text is built, so threads wait only for the writing and their lines don't
    // mix.
    std::lock_guard lock(*mutex);
    std::fwrite(text.data(), 1, text.size(), out.get());
    std::fflush(out.get());
    if (level == platform::LogLevel::Fault) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  return true;
}
