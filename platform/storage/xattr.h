#pragma once
// Extended file attributes, as the caches use them: text values under the names the SDK
// spells ("<prefix>url", "tilecache:url"), stored in the file system's "user." namespace.
//
// Values are UTF-8 text without a terminating zero byte; symbolic links are followed.
// Where the file system has no extended attributes, or rejects a value for its size,
// the attribute is kept in a sidecar record under "<caches>/.xattr/" instead, keyed by
// the file's device and inode and checked against its modification time and size: a
// file replaced by rename (a new inode), or rewritten in place, loses its attributes,
// as atomic replacement drops real ones. (Unlike real attributes, a sidecar attribute
// also goes when the file's content is changed in place.)
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvella::platform {

class ExtendedAttributes {
 public:
  enum class Backend { Native, Sidecar };

  // The value, or nullopt for an empty name, a missing attribute, an empty value or
  // bytes that are not UTF-8.
  static std::optional<std::string> get(const std::filesystem::path& file, std::string_view name);
  // Writes the value (creating or replacing the attribute). An empty name gives false.
  // An empty text is written and reads back as nullopt.
  static bool set(const std::filesystem::path& file, std::string_view name, std::string_view value);
  // A nullopt value removes the attribute and gives the removal's result.
  static bool set(const std::filesystem::path& file, std::string_view name,
                  const std::optional<std::string>& value);
  // True when an attribute was removed; false when there was none.
  static bool remove(const std::filesystem::path& file, std::string_view name);

  // The backend a write to this file would use.
  static Backend backendFor(const std::filesystem::path& file);
  // Tests: use only this backend (no fallback); nullopt restores the automatic choice.
  static void forceBackend(std::optional<Backend> backend);
};

}  // namespace corvella::platform
