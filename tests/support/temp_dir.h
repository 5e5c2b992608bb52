#pragma once
// A temporary folder that is deleted with everything in it when the object goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvella::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "corvella-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes a file below the folder (creating its folders) and gives its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace corvella::testing
